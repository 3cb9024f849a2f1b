// The walk the read-ahead threads make of a packet: what it finds must be what
// the scan needs of each message, from the bytes alone — the area key, the
// text after the tag, the PATH values after the last SEEN-BY with the kludges
// whose tails the scan compares — and the message count the statistics show.
#include "pkt/packet_walk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/packet_builder.h"

namespace linktrail {
namespace {

using test::echoMessage;
using test::echoText;
using test::PackedMessage;

struct Walked {
  std::string body;  // kept: the walk's offsets point into it
  PacketWalk walk;
};

Walked walkOf(const std::vector<PackedMessage>& messages) {
  Walked w;
  w.body = test::packetBody(messages);
  walkPacket(w.body.c_str(), w.body.size(), &w.walk);
  return w;
}

std::string keyOf(const PacketWalk& walk, const EchoMessage& m) {
  return walk.keys.substr(m.keyBegin, m.keyEnd - m.keyBegin);
}

std::string pathOf(const PacketWalk& walk, const EchoMessage& m) {
  return walk.paths.substr(m.route.pathBegin, m.route.pathEnd - m.route.pathBegin);
}

TEST(PacketWalk, FindsEachEchoMessageWithItsKeyTextAndPath) {
  PackedMessage netmail;
  netmail.text = "Hello\r\x01PATH: 5020/9\r";  // no AREA line: passed over
  PackedMessage quoted;
  // Before the last SEEN-BY a PATH is no route; after it, one inside a line
  // is compared but adds nothing.
  quoted.text =
      echoText("Mixed.Case", {"\x01PATH: 1/1"}, {"5020/1"}, {"5020/2 3"}) + "text \x01PATH: 7/7\r";
  const Walked w = walkOf({echoMessage("r50.sysop", {"5020/10 11", "5020/12"}), netmail, quoted});
  // Three messages; the zero word after the last ends the walk uncounted.
  EXPECT_EQ(w.walk.headers, 3);
  ASSERT_EQ(w.walk.messages.size(), 2u);

  const EchoMessage& first = w.walk.messages[0];
  EXPECT_EQ(keyOf(w.walk, first), "R50.SYSOP");
  EXPECT_EQ(w.body[first.text], '\r');  // the CR that ends the AREA line
  EXPECT_EQ(w.body[first.text + first.length], '\0');
  EXPECT_TRUE(first.route.fits);
  EXPECT_EQ(pathOf(w.walk, first), "5020/10 11 5020/12 ");
  EXPECT_EQ(first.route.marksEnd - first.route.marksBegin, 2u);

  const EchoMessage& second = w.walk.messages[1];
  EXPECT_EQ(keyOf(w.walk, second), "MIXED.CASE");
  EXPECT_EQ(pathOf(w.walk, second), "5020/2 3 ");
  EXPECT_EQ(second.route.marksEnd - second.route.marksBegin, 2u);
  const std::size_t inLine = w.walk.marks[second.route.marksBegin + 1];
  EXPECT_EQ(std::string(w.body.c_str() + second.text + inLine), "\x01PATH: 7/7\r");
}

TEST(PacketWalk, APathTooLongForTheRouteAddsNothing) {
  const Walked w = walkOf({echoMessage("BIG", {std::string(kRouteSize, '1')})});
  ASSERT_EQ(w.walk.messages.size(), 1u);
  EXPECT_FALSE(w.walk.messages[0].route.fits);
}

TEST(PacketWalk, ACutTextEndsTheWalkAndANewWalkForgetsTheOld) {
  std::string body = test::packetBody({echoMessage("A", {"5020/2"}), echoMessage("B", {"5020/3"})});
  body.resize(body.size() - 8);  // the second text loses its zero
  PacketWalk walk;
  walkPacket(body.c_str(), body.size(), &walk);
  EXPECT_EQ(walk.headers, 2);
  ASSERT_EQ(walk.messages.size(), 1u);
  EXPECT_EQ(walk.keys, "A");
  EXPECT_TRUE(walk.cut);
  walk.ready = true;
  walkPacket("", 0, &walk);
  EXPECT_EQ(walk.headers, 1);
  EXPECT_TRUE(walk.messages.empty() && walk.keys.empty() && walk.marks.empty() &&
              walk.paths.empty());
  EXPECT_FALSE(walk.ready);
  EXPECT_FALSE(walk.cut);
}

// A packet being written ends anywhere: inside a message's header, strings
// or text, or right after a message without the zero word that ends the
// packet. The walk tells such an end from the end of a packet.
TEST(PacketWalk, TellsADataEndInsideOrAfterAMessageFromThePacketsEnd) {
  const std::string first = test::packedMessage(echoMessage("ONE", {"5020/2"}));
  const std::string second = test::packedMessage(echoMessage("TWO", {"5020/3"}));
  PackedMessage typeThree = echoMessage("THREE", {"5020/2"});
  typeThree.type = 3;
  const std::string messages = first + second;
  const std::string body = messages + test::word(0);
  for (std::size_t cut = 0; cut <= body.size(); ++cut) {
    const std::string data = body.substr(0, cut);  // its own zero follows
    PacketWalk walk;
    walkPacket(data.c_str(), data.size(), &walk);
    // Nothing at all is no message; one zero byte of the end word ends it.
    EXPECT_EQ(walk.cut, cut >= 1 && cut <= messages.size()) << cut;
  }
  // A type other than 2 ends the packet, cut or not.
  const std::string other = first + test::packedMessage(typeThree);
  for (const std::size_t cut : {first.size() + 1, first.size() + 20, other.size()}) {
    const std::string data = other.substr(0, cut);
    PacketWalk walk;
    walkPacket(data.c_str(), data.size(), &walk);
    EXPECT_FALSE(walk.cut) << cut;
  }
}

}  // namespace
}  // namespace linktrail

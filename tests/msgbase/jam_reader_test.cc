// The JAM reader on bases written from the format: what it hands over of each
// live echomail message, how it resumes from a high-water mark and notices a
// base replaced, and what it does with every kind of damage — each damaged
// message passed over and counted, the others read, nothing read past a file.
#include "msgbase/jam_reader.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "msgbase/byte_source.h"
#include "support/jam_builder.h"

namespace linktrail {
namespace {

using test::JamImage;
using test::JamMessage;

struct Seen {
  std::string text;
  uint32_t received;
};

struct Read {
  JamScan scan;
  std::vector<Seen> seen;
};

Read readImage(const JamImage& image, const JamMark& from = {}) {
  MemorySource jhr(image.jhr);
  MemorySource jdx(image.jdx);
  MemorySource jdt(image.jdt);
  Read r;
  r.scan = readJam({&jhr, &jdx, &jdt}, from, [&](const std::string& text, uint32_t received) {
    EXPECT_EQ(text.c_str()[text.size()], '\0');
    r.seen.push_back({text, received});
  });
  return r;
}

JamMessage echo(const std::string& path, uint32_t processed = 1700000000) {
  JamMessage m;
  m.paths = {path};
  m.dateProcessed = processed;
  return m;
}

TEST(JamReader, HandsOverLiveEchomailWithItsPathAndDay) {
  JamMessage wrapped = echo("5020/2 1 100");
  wrapped.paths.push_back("5030/1 5020/100");
  JamMessage received = echo("5020/3");
  received.dateReceived = 1600000000;
  JamMessage deleted = echo("5020/4");
  deleted.attribute |= test::kJamRemoved;
  JamMessage netmail = echo("5020/5");
  netmail.attribute = test::kJamNetmail;
  JamMessage kludge;  // a writer that keeps PATH among the FTS kludges
  kludge.kludges = {"TID: x", "PATH: 5020/6 100"};
  JamMessage inText;  // one that keeps it in the text
  inText.text = "Hi.\rSEEN-BY: 5020/1\r\x01PATH: 5020/7 100\r";
  const Read r = readImage(test::jamBase({wrapped, received, deleted, netmail, kludge, inText}));
  ASSERT_EQ(r.seen.size(), 4u);
  EXPECT_EQ(r.seen[0].text, "\r\x01PATH: 5020/2 1 100\r\x01PATH: 5030/1 5020/100\r");
  EXPECT_EQ(r.seen[0].received, 1700000000u);
  EXPECT_EQ(r.seen[1].received, 1600000000u);  // DateReceived where the writer filled it in
  EXPECT_EQ(r.seen[2].text, "\r\x01PATH: 5020/6 100\r");
  EXPECT_EQ(r.seen[2].received, 0u);
  EXPECT_EQ(r.seen[3].text, "\r" + inText.text);
  EXPECT_EQ(r.scan.damaged, 0u);
  EXPECT_EQ(r.scan.failure, nullptr);
  EXPECT_EQ(r.scan.mark.count, 6u);
  EXPECT_NE(r.scan.mark.identity, 0u);
}

TEST(JamReader, ResumesAtItsMarkAndReadsAReplacedBaseAgain) {
  const JamImage two = test::jamBase({echo("5020/1"), echo("5020/2")});
  const Read first = readImage(two);
  const JamImage three = test::jamBase({echo("5020/1"), echo("5020/2"), echo("5020/3")});
  const Read next = readImage(three, first.scan.mark);
  ASSERT_EQ(next.seen.size(), 1u);
  EXPECT_EQ(next.seen[0].text, "\r\x01PATH: 5020/3\r");
  EXPECT_FALSE(next.scan.restarted);
  EXPECT_EQ(next.scan.mark.count, 3u);

  // No new mail: nothing handed over, the mark stays.
  const Read none = readImage(three, next.scan.mark);
  EXPECT_TRUE(none.seen.empty());
  EXPECT_EQ(none.scan.mark.count, next.scan.mark.count);
  EXPECT_EQ(none.scan.mark.identity, next.scan.mark.identity);

  // Replaced by another base of as many messages, or packed to fewer: read
  // from the start.
  JamMessage other = echo("5020/2");
  other.paths = {"5030/9"};
  const JamImage replaced = test::jamBase({echo("5020/1"), echo("5020/9"), other});
  const Read again = readImage(replaced, next.scan.mark);
  EXPECT_TRUE(again.scan.restarted);
  EXPECT_EQ(again.seen.size(), 3u);
  const Read packed = readImage(test::jamBase({echo("5020/3")}), next.scan.mark);
  EXPECT_TRUE(packed.scan.restarted);
  EXPECT_EQ(packed.seen.size(), 1u);
}

TEST(JamReader, DamagedMessagesArePassedOverAndTheOthersRead) {
  struct Case {
    const char* what;
    std::function<void(JamImage&)> damage;  // to the second of three messages
    const char* reason;                     // of the damage counted; null: none
    std::size_t seen;
  };
  const auto header = [](JamImage& i) { return static_cast<std::size_t>(i.headerAt[1]); };
  const Case cases[] = {
      {"index past the headers",
       [](JamImage& i) { test::setWord32(i.jdx, 12, static_cast<uint32_t>(i.jhr.size())); },
       "message 2: the index points outside the message headers", 2},
      {"index into the base header", [](JamImage& i) { test::setWord32(i.jdx, 12, 16); },
       "message 2: the index points outside the message headers", 2},
      {"index into the middle of a header",
       [&](JamImage& i) { test::setWord32(i.jdx, 12, i.headerAt[1] + 4); },
       "message 2: no message header where the index points", 2},
      {"subfields past the .jhr",
       [&](JamImage& i) {
         test::setWord32(i.jhr, header(i) + test::kJamSubfieldLenAt, 0xffffff99u);
       },
       "message 2: its subfields run past the end of the .jhr file", 2},
      {"a subfield length that overflows",
       [&](JamImage& i) { test::setWord32(i.jhr, header(i) + 76 + 4, 0xfffffffcu); },
       "message 2: a subfield longer than its header", 2},
      {"subfields cut inside a subfield header",
       [&](JamImage& i) {
         const std::size_t at = header(i) + test::kJamSubfieldLenAt;
         test::setWord32(i.jhr, at, 4);
       },
       "message 2: a subfield cut by the end of its header", 2},
      {"a removed index entry", [](JamImage& i) { test::setWord32(i.jdx, 12, 0xffffffffu); },
       nullptr, 2},
      {"a half-written index entry", [](JamImage& i) { i.jdx.resize(i.jdx.size() - 4); }, nullptr,
       2},
  };
  for (const Case& c : cases) {
    JamImage image = test::jamBase({echo("5020/1"), echo("5020/2"), echo("5020/3")});
    c.damage(image);
    const Read r = readImage(image);
    EXPECT_EQ(r.seen.size(), c.seen) << c.what;
    EXPECT_EQ(r.scan.failure, nullptr) << c.what;
    EXPECT_EQ(r.scan.damaged, c.reason != nullptr ? 1u : 0u) << c.what;
    if (c.reason != nullptr) {
      EXPECT_EQ(r.scan.firstDamage, c.reason) << c.what;
    }
  }
}

TEST(JamReader, ATextPastTheJdtDamagesOnlyAMessageThatNeedsIt) {
  // crashmail's JAM_LINK leaves text lengths past the .jdt on messages whose
  // subfields, PATH included, are whole: their routes are still good.
  JamMessage inText;
  inText.text = "\x01PATH: 5020/7\r";
  JamImage image = test::jamBase({echo("5020/1"), inText});
  test::setWord32(image.jhr, image.headerAt[0] + test::kJamTextLengthAt, 0xffffffcbu);
  test::setWord32(image.jhr, image.headerAt[1] + test::kJamTextOffsetAt, 0x7fffffffu);
  const Read r = readImage(image);
  ASSERT_EQ(r.seen.size(), 1u);
  EXPECT_EQ(r.seen[0].text, "\r\x01PATH: 5020/1\r");
  EXPECT_EQ(r.scan.firstDamage, "message 2: its text runs past the end of the .jdt file");
}

TEST(JamReader, ABaseWithoutItsHeaderIsNotRead) {
  JamImage image = test::jamBase({echo("5020/1")});
  image.jhr[0] = 'X';
  EXPECT_STREQ(readImage(image).scan.failure, "the .jhr file has no JAM base header");
  image.jhr.resize(100);
  EXPECT_STREQ(readImage(image).scan.failure, "the .jhr file has no JAM base header");
  // An empty index is an empty base, whatever the headers.
  image.jdx.clear();
  const Read empty = readImage(image);
  EXPECT_EQ(empty.scan.failure, nullptr);
  EXPECT_TRUE(empty.seen.empty());
}

}  // namespace
}  // namespace linktrail

// The scan pass: finding packets, the packet checks, reading and deleting,
// and the walk over the packed messages of a body.
#include "pkt/scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "lib/file_system.h"
#include "pkt/packet.h"
#include "pkt/scan_for_test.h"
#include "support/packet_builder.h"
#include "support/run_fixture.h"

namespace linktrail {
namespace {

using test::echoMessage;
using test::PackedMessage;
using test::packet;
using test::PacketHeader;
using test::packetHeader;
using test::RunFixture;
using test::scanPacket;
using test::walkMessages;
using test::word;

std::string withWord(std::string bytes, std::size_t offset, uint16_t value) {
  bytes.replace(offset, 2, word(value));
  return bytes;
}

struct PacketCase {
  const char* what;
  std::string bytes;
  bool accepted;
  std::string reason;  // in the report of a rejected packet
};

// The report of a rejected packet: its name as the system writes it, and why.
std::string incorrect(const std::string& name, const std::string& reason) {
  return "Incorrect packet file (or version): " + systemName(name.c_str()) + " (" + reason + ")\n";
}

std::vector<PacketCase> packetCases() {
  const std::string good = packet({echoMessage("AREA.ONE", {"5020/2"})});
  const std::string header = packetHeader();
  PacketHeader plus;
  plus.typePlus = true;
  const std::string noEnd = "no end marker: the last two bytes are not zero";
  return {
      {"a whole packet", good, true, ""},
      {"57 bytes", header.substr(0, 57), false, "too short: 57 bytes"},
      {"58 bytes, no message", header, true, ""},
      {"empty file", "", false, "too short: 0 bytes"},
      {"type 2+ header", packet({echoMessage("AREA.ONE", {"5020/2"})}, plus), true, ""},
      {"month 0", withWord(good, 6, 0), true, ""},
      {"month 12", withWord(good, 6, 12), true, ""},
      {"month 13", withWord(good, 6, 13), false, "bad month 13"},
      {"day 0", withWord(good, 8, 0), false, "bad day 0"},
      {"day 1", withWord(good, 8, 1), true, ""},
      {"day 31", withWord(good, 8, 31), true, ""},
      {"day 32", withWord(good, 8, 32), false, "bad day 32"},
      {"type 0", withWord(good, 18, 0), false, "not type 2 but 0"},
      {"type 3", withWord(good, 18, 3), false, "not type 2 but 3"},
      {"type 0x0102", withWord(good, 18, 0x0102), false, "not type 2 but 258"},
      {"last byte not zero", good.substr(0, good.size() - 1) + "\x01", false, noEnd},
      {"second last byte not zero", good.substr(0, good.size() - 2) + "\x01" + '\0', false, noEnd},
      {"month 13, no end marker", withWord(good, 6, 13).substr(0, good.size() - 1) + "\x01", false,
       noEnd},
  };
}

TEST(ScanPacket, ChecksAcceptOrRejectAndKillPktDeletes) {
  for (bool kill : {false, true}) {
    for (const PacketCase& c : packetCases()) {
      RunFixture f;
      f.openLog();
      f.run.KillPkt = kill;
      f.run.AreaTable.insert("AREA.ONE", Area());
      f.dir.write("a.pkt", c.bytes);
      f.dir.setAge("a.pkt", 3600);  // no writer is still at it
      const std::string name = f.dir.name("a.pkt");
      scanPacket(f.run, name);
      const std::string report = c.accepted ? "" : incorrect(name, c.reason);
      EXPECT_EQ(f.errors(), report) << c.what;
      EXPECT_EQ(f.log(), test::textLines(report)) << c.what;
      EXPECT_EQ(f.run.messageCount, c.accepted ? 1 : 0) << c.what;
      // A rejected file goes at once; a packet read waits for the save pass.
      EXPECT_EQ(f.dir.exists("a.pkt"), !kill || c.accepted) << c.what << " kill " << kill;
      savePass(f.run);
      EXPECT_EQ(f.dir.exists("a.pkt"), !kill) << c.what << " kill " << kill;
      if (!kill) {
        EXPECT_EQ(f.dir.read("a.pkt"), c.bytes) << c.what;
      }
    }
  }
}

TEST(ScanPacket, ABufferThatHoldsTheFileGivesTheSameAnswers) {
  // After a larger packet the buffer holds the whole file, which is then
  // read at once and checked in memory instead of on the file.
  const std::string big =
      packet(std::vector<PackedMessage>(50, echoMessage("AREA.ONE", {"5020/2"})));
  for (bool kill : {false, true}) {
    for (const PacketCase& c : packetCases()) {
      ASSERT_LT(c.bytes.size(), big.size()) << c.what;
      RunFixture f;
      f.run.KillPkt = kill;
      f.run.AreaTable.insert("AREA.ONE", Area());
      std::vector<char> body;
      f.dir.write("big.pkt", big);
      scanPacket(f.run, f.dir.name("big.pkt"), &body);
      const int32_t messages = f.run.messageCount;
      f.dir.write("a.pkt", c.bytes);
      f.dir.setAge("a.pkt", 3600);
      const std::string name = f.dir.name("a.pkt");
      scanPacket(f.run, name, &body);
      const std::string report = c.accepted ? "" : incorrect(name, c.reason);
      EXPECT_EQ(f.errors(), report) << c.what;
      EXPECT_EQ(f.run.messageCount - messages, c.accepted ? 1 : 0) << c.what;
      savePass(f.run);
      EXPECT_EQ(f.dir.exists("a.pkt"), !kill) << c.what << " kill " << kill;
    }
  }
}

// The line of a packet that KillPkt leaves where it is for the next run.
std::string leftForTheNextRun(const std::string& name, const std::string& reason) {
  return "Packet file not complete yet, left for the next run: " + systemName(name.c_str()) + " (" +
         reason + ")\n";
}

// A packet that a writer is still putting into PktPath, cut where the scan
// finds it: with KillPkt one that ends early and was written less than a
// minute ago stays, reported, for the next run, which reads it whole. An
// older one, and any without KillPkt, is taken as it always was.
TEST(ScanPacket, AFreshPacketThatEndsEarlyIsLeftForTheNextRun) {
  const std::string whole =
      packet(std::vector<PackedMessage>(30, echoMessage("AREA.ONE", {"5020/2"})));
  ASSERT_GT(whole.size(), 3000u);
  const std::string noEnd = "no end marker: the last two bytes are not zero";
  struct Cut {
    std::size_t at;
    std::string reason;
    bool rejected;  // when it is not left: an incorrect packet, else read
  };
  const std::vector<Cut> cuts = {
      {30, "too short: 30 bytes", true},
      {58, "only a header: 58 bytes", false},
      // The message header's cost word is zero: the last two bytes are too.
      {58 + 14, "a message runs past the end", false},
      {1000, noEnd, true},
      {3000, noEnd, true},
  };
  for (const Cut& cut : cuts) {
    const std::string bytes = whole.substr(0, cut.at);
    ASSERT_EQ(cut.reason == noEnd, bytes[cut.at - 2] != 0 || bytes[cut.at - 1] != 0) << cut.at;
    // Seconds since the last write: fresh ones, one dated ahead of the
    // clock, old ones.
    for (const long age : {0L, 50L, -3600L, 70L, 3600L}) {
      for (const bool kill : {true, false}) {
        const std::string what = std::to_string(cut.at) + " bytes, " + std::to_string(age) +
                                 " s, kill " + std::to_string(kill);
        RunFixture f;
        f.openLog();
        f.run.KillPkt = kill;
        f.dir.write("a.pkt", bytes);
        f.dir.setAge("a.pkt", age);
        const std::string name = f.dir.name("a.pkt");
        scanPacket(f.run, name);
        savePass(f.run);
        const bool left = kill && age < 60;
        const std::string report = left           ? leftForTheNextRun(name, cut.reason)
                                   : cut.rejected ? incorrect(name, cut.reason)
                                                  : "";
        EXPECT_EQ(f.errors(), report) << what;
        EXPECT_EQ(f.log(), test::textLines(report)) << what;
        EXPECT_EQ(f.dir.exists("a.pkt"), !kill || left) << what;
        if (!left) continue;
        EXPECT_EQ(f.dir.read("a.pkt"), bytes) << what;
        EXPECT_EQ(f.run.messageCount, 0) << what;  // counted when it is read
        EXPECT_EQ(f.run.AreaTable.find("AREA.ONE"), nullptr) << what;
        // The writer finishes; the next run reads the packet and deletes it.
        f.dir.write("a.pkt", whole);
        scanPacket(f.run, name);
        savePass(f.run);
        EXPECT_EQ(f.errors(), report) << what;
        EXPECT_EQ(f.run.messageCount, 30) << what;
        ASSERT_NE(f.run.AreaTable.find("AREA.ONE"), nullptr) << what;
        EXPECT_EQ(f.run.AreaTable.find("AREA.ONE")->records.size(), 1u) << what;
        EXPECT_FALSE(f.dir.exists("a.pkt")) << what;
      }
    }
  }
}

// A room that lets a writer append to the packet between the open, which
// measures it, and the read.
class GrowingRoom : public PacketRoom {
 public:
  GrowingRoom(const test::TempDir& dir, std::vector<char>* buffer) : dir_(dir), room_(buffer) {}
  char* existing(std::size_t needed) override {
    grow();
    return room_.existing(needed);
  }
  char* make(std::size_t needed) override {
    grow();
    return room_.make(needed);
  }

 private:
  void grow() {
    std::FILE* file = std::fopen(dir_.path("a.pkt").string().c_str(), "ab");
    ASSERT_NE(file, nullptr);
    std::fputs("more", file);
    std::fclose(file);
  }
  const test::TempDir& dir_;
  BufferRoom room_;
};

TEST(ScanPacket, APacketWhoseSizeChangesWhileItIsReadIsNotDeleted) {
  const std::string good = packet({echoMessage("AREA.ONE", {"5020/2"})});
  // A packet that would be read whole, one that would be rejected: old
  // files both, yet a writer is at them.
  for (const std::string& bytes : {good, good.substr(0, 100)}) {
    for (const bool kill : {true, false}) {
      for (const bool ready : {false, true}) {  // the buffer takes it at once
        const std::string what = std::to_string(bytes.size()) + " bytes, kill " +
                                 std::to_string(kill) + ", ready " + std::to_string(ready);
        RunFixture f;
        f.run.KillPkt = kill;
        f.dir.write("a.pkt", bytes);
        f.dir.setAge("a.pkt", 3600);
        const std::string name = f.dir.name("a.pkt");
        std::vector<char> buffer(ready ? 4096 : 0);
        GrowingRoom room(f.dir, &buffer);
        PacketWalk walk;
        applyRead(f.run, name, readPacket(name, room), walk, nullptr);
        savePass(f.run);
        EXPECT_TRUE(f.dir.exists("a.pkt")) << what;
        if (kill) {
          EXPECT_EQ(f.errors(), leftForTheNextRun(name, "its size changed while it was read"))
              << what;
          EXPECT_EQ(f.run.messageCount, 0) << what;
        }
      }
    }
  }
}

TEST(ScanPacket, AnAcceptedPacketRecordsItsRoutes) {
  RunFixture f;
  f.dir.write("a.pkt", packet({echoMessage("area.one", {"5020/3 2"})}));
  scanPacket(f.run, f.dir.name("a.pkt"));
  Area* area = f.run.AreaTable.find("AREA.ONE");
  ASSERT_NE(area, nullptr);
  EXPECT_TRUE(area->loaded);
  ASSERT_EQ(area->records.size(), 2u);
  EXPECT_EQ(area->records[1].toNet, 5020);
  EXPECT_EQ(area->records[1].toNode, 1);
  EXPECT_EQ(area->records[1].fromNode, 2);
}

TEST(ScanPacket, AnUnreadableFileIsReportedAndKept) {
  RunFixture f;
  f.run.KillPkt = true;
  const std::string name = f.dir.name("missing.pkt");
  scanPacket(f.run, name);
  EXPECT_EQ(f.errors(), incorrect(name, "cannot be opened: " + std::string(std::strerror(ENOENT))));
  EXPECT_FALSE(f.dir.exists("missing.pkt"));
}

TEST(ScanPacket, ADirectoryNamedLikeAPacketIsNoRegularFile) {
  RunFixture f;
  f.run.KillPkt = true;
  std::filesystem::create_directory(f.dir.path("dir.pkt"));
  const std::string name = f.dir.name("dir.pkt");
  scanPacket(f.run, name);
#if defined(_WIN32)
  // The Win32 runtime does not open a directory at all.
  EXPECT_EQ(f.errors(), incorrect(name, "cannot be opened: " + std::string(std::strerror(EACCES))));
#else
  EXPECT_EQ(f.errors(), incorrect(name, "not a regular file"));
#endif
  EXPECT_TRUE(f.dir.exists("dir.pkt"));
}

TEST(ScanPackets, FindsPacketsWithoutRegardToCaseAndSkipsHiddenFiles) {
  RunFixture f;
  const std::string empty = packet({});
  f.dir.write("one.pkt", empty);
  f.dir.write("TWO.PKT", empty);
  f.dir.write("bad.pkt", "short");
  f.dir.write(".hidden.pkt", empty);
  f.dir.write("other.txt", empty);
  std::filesystem::create_directory(f.dir.path("dir.pkt"));
  scanPackets(f.run);
  EXPECT_EQ(f.console(), "Scan  pkt files: ...\n");
  EXPECT_EQ(f.run.packetCount, 3);
  EXPECT_EQ(f.run.messageCount, 2);
  EXPECT_EQ(f.errors(), incorrect(f.dir.name("bad.pkt"), "too short: 5 bytes"));
}

TEST(ScanPackets, DotsComeBeforeEachErrorLineOnOneStream) {
  // The console and the error stream on one file, as in a terminal or a log
  // of both: every error line follows the dots of the packets before it and
  // its own, whatever the batches of dots and the read-ahead do.
  const std::string empty = packet({});
  for (int readers : {0, 2}) {
    for (const std::vector<int>& bad :
         std::vector<std::vector<int>>{{}, {0}, {5}, {255}, {256}, {257}, {5, 6, 300, 599}}) {
      RunFixture f;
      f.run.errors = f.run.console;
      f.run.readAhead.readers = readers;
      for (int i = 0; i < 600; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "%04d.pkt", i);
        const bool isBad = std::find(bad.begin(), bad.end(), i) != bad.end();
        f.dir.write(name, isBad ? std::string("short") : empty);
      }
      // The scan takes the packets in the order the system lists them.
      std::string expected = "Scan  pkt files: ";
      for (const std::string& name : findFiles(f.run.PktPath.c_str(), "*.pkt")) {
        expected += ".";
        if (std::find(bad.begin(), bad.end(), std::stoi(name)) != bad.end())
          expected += incorrect(f.dir.name(name), "too short: 5 bytes");
      }
      scanPackets(f.run);
      const std::string what =
          "readers " + std::to_string(readers) + ", " + std::to_string(bad.size()) + " bad";
      EXPECT_EQ(f.console(), expected + "\n") << what;
    }
  }
}

TEST(ScanPackets, EmptyDirectory) {
  RunFixture f;
  scanPackets(f.run);
  EXPECT_EQ(f.console(), "Scan  pkt files: \n");
  EXPECT_EQ(f.run.packetCount, 0);
  EXPECT_EQ(f.run.messageCount, 0);
}

// Walks a body that test::packetBody built; the string's own terminating
// zero is the zero after the data.
void walk(RunFixture& f, const std::string& body) {
  walkMessages(f.run, body.data(), body.size(), "test.pkt");
}

PackedMessage netmail() {
  PackedMessage m;
  m.text = "\x01INTL 2:5020/1 2:5020/2\rHi\r";
  return m;
}

TEST(WalkMessages, CountsAndRoutesEveryMessage) {
  struct Case {
    const char* what;
    std::vector<PackedMessage> messages;
    int counted;
    std::vector<std::string> areas;  // keys that got records
  };
  PackedMessage lower = echoMessage("X", {"5020/2"});
  lower.text = "area:LOWER\r\x01PATH: 5020/2\r";
  PackedMessage typeThree = echoMessage("THREE", {"5020/2"});
  typeThree.type = 3;
  const std::vector<Case> cases = {
      {"no message", {}, 1, {}},
      {"two echomail messages",
       {echoMessage("ONE", {"5020/2"}), echoMessage("TWO", {"5020/3"})},
       2,
       {"ONE", "TWO"}},
      {"netmail is passed over", {netmail(), echoMessage("ONE", {"5020/2"})}, 2, {"ONE"}},
      {"lower-case area: is not echomail", {lower, echoMessage("ONE", {"5020/2"})}, 2, {"ONE"}},
      {"a type word other than 2 ends the walk",
       {echoMessage("ONE", {"5020/2"}), typeThree, echoMessage("TWO", {"5020/2"})},
       2,
       {"ONE"}},
  };
  for (const Case& c : cases) {
    RunFixture f;
    walk(f, test::packetBody(c.messages));
    EXPECT_EQ(f.run.messageCount, c.counted) << c.what;
    std::vector<std::string> routed;
    for (auto& [key, area] : f.run.AreaTable)
      if (!area.records.empty()) routed.push_back(key);
    EXPECT_EQ(routed, c.areas) << c.what;
  }
}

TEST(WalkMessages, AreaKeys) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"AREA:fido.test\rbody\r", "FIDO.TEST"},
      {"AREA:My_Echo-1\r", "MY_ECHO-1"},
      {"AREA:NO.CR.AT.ALL", "NO.CR.AT.ALL"},
      {"AREA:\xe0\xa0z\r", "\xe0\xa0Z"},
  };
  for (const auto& [text, key] : cases) {
    RunFixture f;
    PackedMessage m;
    m.text = text;
    walk(f, test::packetBody({m}));
    ASSERT_EQ(f.run.AreaTable.size(), 1u) << text;
    EXPECT_NE(f.run.AreaTable.find(key), nullptr) << text;
  }
}

// Every cut of a body ends the walk without reading past the data; only the
// messages whose text ends inside the cut are routed.
TEST(WalkMessages, CutBodiesEndTheWalk) {
  const std::string first = test::packedMessage(echoMessage("ONE", {"5020/2"}));
  const std::string second = test::packedMessage(echoMessage("TWO", {"5020/3"}));
  const std::string body = first + second + word(0);
  for (std::size_t cut = 0; cut <= body.size(); ++cut) {
    RunFixture f;
    const std::string data = body.substr(0, cut);  // its own zero follows
    walk(f, data);
    const std::size_t routed =
        std::size_t{cut >= first.size()} + std::size_t{cut >= first.size() + second.size()};
    std::size_t areas = 0;
    for (auto& [key, area] : f.run.AreaTable) areas += std::size_t{!area.records.empty()};
    EXPECT_EQ(areas, routed) << cut;
    EXPECT_EQ(f.run.messageCount, cut > first.size() ? 2 : 1) << cut;
  }
}

TEST(WalkMessages, BaseIsLoadedOnceBeforeTheFirstMessage) {
  RunFixture f;
  // One stored hop 5020/9 -> 5020/8, seen long ago.
  std::string base;
  for (uint32_t v : {5020u, 8u, 5020u, 9u, 2460000u})
    for (int i = 0; i < 4; ++i) base += static_cast<char>(v >> (8 * i) & 0xFF);
  f.dir.write("KNOWN.ptb", base);
  Area known;
  known.tag = "KNOWN";
  f.run.AreaTable.insert("KNOWN", known);
  walk(f, test::packetBody({echoMessage("KNOWN", {"5020/2"}), echoMessage("KNOWN", {"5020/3"})}));
  const Area* area = f.run.AreaTable.find("KNOWN");
  ASSERT_EQ(area->records.size(), 3u);
  EXPECT_EQ(area->records[0].lastSeen, 2460000u);
  EXPECT_EQ(area->records[1].fromNode, 2);
  EXPECT_EQ(area->records[2].fromNode, 3);
}

TEST(WalkMessages, AnUnsafeTagSkipsOnlyItsMessage) {
  RunFixture f;
  walk(f, test::packetBody({echoMessage("NUL", {"5020/2"}), echoMessage("GOOD", {"5020/3"})}));
  EXPECT_EQ(f.errors(),
            "Incorrect area tag \"NUL\" (a DOS device name) in packet file: test.pkt\n");
  EXPECT_EQ(f.run.AreaTable.find("NUL"), nullptr);
  ASSERT_NE(f.run.AreaTable.find("GOOD"), nullptr);
  EXPECT_EQ(f.run.AreaTable.find("GOOD")->records.size(), 1u);
  EXPECT_EQ(f.run.messageCount, 2);
}

}  // namespace
}  // namespace linktrail

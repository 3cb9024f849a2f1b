// The event file run by the programs: the loop a message took, new feeds and
// areas from the scan, lost and silent feeds and killed areas from the clean
// pass, and what -r and -t make of them; a default run writes no event file.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "e2e.h"
#include "support/expected_files.h"
#include "support/packet_builder.h"

namespace linktrail::e2e {
namespace {

using test::base;
using test::echoText;
using test::PackedMessage;
using test::packet;

PackedMessage echo(const std::string& tag, const std::string& msgid, const std::string& path) {
  PackedMessage m;
  m.text = echoText(tag, {"\x01MSGID: " + msgid, "Text."}, {"5020/1 2"}, {path});
  return m;
}

// The dates and times of a run are the clock's: masked as D and T.
std::string masked(const std::string& text) {
  static const std::regex dateTime("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}(:[0-9]{2})?");
  return std::regex_replace(text, dateTime, "D T");
}

// This node 5020/1 is fed by 5020/2, which 5030/7 feeds: its own message
// went out to 5020/2, on to 5030/7, and 5030/7 sent it back.
void writeNode(const Scratch& s, const std::string& extra) {
  const uint32_t t = today();
  s.write("t.cfg", "PktPath in\nDataDir data\nAddress 2:5020/1\nArea SU.GENERAL 60\n" + extra);
  s.makeDir("in");
  s.makeDir("data");
  s.write("data/SU.GENERAL.ptb", base({{5020, 2, 5030, 7, t - 1}, {5020, 1, 5020, 2, t - 1}}));
  s.write("in/a.pkt", packet({echo("SU.GENERAL", "2:5030/7 1", "5030/7 5020/2"),
                              echo("SU.GENERAL", "2:5020/1 abcd", "5020/1 5020/2 5030/7"),
                              echo("NEW.AREA", "2:5020/9 1", "5020/9")}));
}

TEST(Events, TheLoopAMessageTookAndTheNewFeedsAndAreas) {
  Scratch s;
  writeNode(s, "EventFile\n");
  const RunResult r = s.run({"-r", "-c", "t.cfg"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(masked(s.read("data/LinktrailEvents.txt")),
            "D T loop SU.GENERAL 1 5020/1,5020/2,5030/7,5020/1 a.pkt 2:5020/1 abcd\n"
            "D T new-area NEW.AREA\n"
            "D T new-feed NEW.AREA 5020/9\n"
            "D T new-feed SU.GENERAL 5030/7\n");
  // The normal feed 5020/2 -> 5020/1 is neither a loop nor a cycle: the
  // recorded loop explains the graph's cycles.
  EXPECT_EQ(masked(r.out),
            lines("Scan  pkt files: .\nSave  ptb files: ..\n"
                  "Route health of 2 areas: 3 findings\n"
                  "SU.GENERAL: loop: mail of 5020/1 came back from 5030/7 via 5020/2: "
                  "1 message, last today\n"
                  "SU.GENERAL: fed twice: 5020/1 from 5020/2 (today), 5030/7 (today)\n"
                  "SU.GENERAL: fed twice: 5020/2 from 5020/1 (today), 5030/7 (today)\n"
                  "Changes of the last 7 days: 4\n"
                  "D T SU.GENERAL: loop 5020/1 -> 5020/2 -> 5030/7 -> 5020/1, 1 message\n"
                  "D T NEW.AREA: new area\n"
                  "D T NEW.AREA: new feed from 5020/9\n"
                  "D T SU.GENERAL: new feed from 5030/7\n"));
  // The same packet again the next run: the loop counts its message again.
  s.write("in/b.pkt", packet({echo("SU.GENERAL", "2:5020/1 abce", "5020/1 5020/2 5030/7")}));
  s.remove("in/a.pkt");
  const RunResult again = s.run({"-r", "-c", "t.cfg"});
  EXPECT_EQ(again.status, 0);
  EXPECT_NE(again.out.find("came back from 5030/7 via 5020/2: 2 messages, last today"),
            std::string::npos)
      << again.out;
  EXPECT_NE(masked(again.out).find("loop 5020/1 -> 5020/2 -> 5030/7 -> 5020/1, 2 messages"),
            std::string::npos);
}

TEST(Events, ADefaultRunWritesNoEventFileAndCallsACycleACycle) {
  Scratch s;
  writeNode(s, "");
  const RunResult r = s.run({"-r", "-c", "t.cfg"});
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(s.exists("data/LinktrailEvents.txt"));
  EXPECT_EQ(r.out.find("loop"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("SU.GENERAL: cycle: 5020/1 -> 5020/2 -> 5020/1"), std::string::npos);
}

TEST(Events, TheCleanPassRecordsLostAndSilentFeedsOnceAndKilledAreas) {
  Scratch s;
  const uint32_t t = today();
  s.write("t.cfg",
          "DataDir data\nAddress 5020/1\nSilentDays 7\nEventFile 30\n"
          "Area A 20\nArea GONE 5\n");
  s.makeDir("data");
  s.write("data/A.ptb", base({{5020, 1, 5020, 2, t - 9}, {5020, 1, 5020, 3, t - 25}}));
  s.write("data/GONE.ptb", base({{5020, 1, 5020, 4, t - 9}}));
  s.write("data/LinktrailEvents.txt",
          "2000-01-01 00:00:00 new-area OLD\n"
          "garbage\n");
  const RunResult r = s.run({"-n", "-l", "-c", "t.cfg"});
  EXPECT_EQ(r.status, 0);
  const std::string events = masked(s.read("data/LinktrailEvents.txt"));
  EXPECT_EQ(std::regex_replace(events, std::regex(" [0-9]{4}-[0-9]{2}-[0-9]{2}\n"), " DAY\n"),
            "garbage\n"
            "D T lost-feed A 5020/3 DAY\n"
            "D T silent-feed A 5020/2 DAY\n"
            "D T lost-feed GONE 5020/4 DAY\n"
            "D T area-killed GONE 5\n");
  // The silent feed crossed once: the next clean records it no more.
  const RunResult again = s.run({"-n", "-l", "-c", "t.cfg"});
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(masked(s.read("data/LinktrailEvents.txt")), events);
  // -t names the garbage line, which every other reader passes over.
  const RunResult check = s.run({"-t", "-c", "t.cfg"});
  EXPECT_EQ(check.status, 5);
  EXPECT_NE(check.out.find(":4: EventFile: line 1 of \"" + shown("data\\LinktrailEvents.txt") +
                           "\" is no event line; the views pass it over"),
            std::string::npos)
      << check.out;
}

TEST(Events, AnEventFileThatIsALinkIsNotWrittenAndTheRunSaysSo) {
  Scratch s;
  writeNode(s, "EventFile\n");
  s.write("secret", "keep\n");
  std::error_code made;
  std::filesystem::create_symlink(s.path("secret"), s.path("data/LinktrailEvents.txt"), made);
  // OS/2 has no links, and Wine makes none a Win32 program would see.
  if (made || build() != "posix") GTEST_SKIP() << "no links for this build";
  const RunResult r = s.run({"-c", "t.cfg"});
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(s.read("secret"), "keep\n");
  EXPECT_NE(r.err.find("cannot add the events to"), std::string::npos) << r.err;
  EXPECT_NE(s.read("data/SU.GENERAL.ptb"), "");
}

}  // namespace
}  // namespace linktrail::e2e

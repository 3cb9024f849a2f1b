// Files the program cannot write, on every build: a name taken by a
// directory stops the base, the report or the log, the failure is reported
// on the error stream and in the log, the run ends with status 4, and what
// could not be saved costs nothing (old files and packets stay).
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "e2e.h"
#include "support/expected_files.h"
#include "support/packet_builder.h"

namespace linktrail::e2e {
namespace {

using test::base;
using test::echoMessage;
using test::packet;

const std::string kOldBase = base({{5020, 1, 5020, 7, 1000}});

void node(const Scratch& s) {
  s.write("t.cfg", lines("Log run.log\nPktPath in\nDataDir data\nAddress 5020/1\nKillPkt Yes\n"
                         "Area KNOWN 30\nArea OTHER 30\n"));
  s.makeDir("in");
  s.makeDir("data");
  s.write("data/KNOWN.ptb", kOldBase);
  s.write("in/a.pkt", packet({echoMessage("KNOWN", {"5020/2"})}));
  s.write("in/b.pkt", packet({echoMessage("OTHER", {"5020/3"})}));
}

TEST(WriteFailure, ABaseThatCannotBeSavedIsReportedAndKeepsEveryPacket) {
  Scratch s;
  node(s);
  s.makeDir("data/KNOWN.ptb.tmp");
  const RunResult r = s.run({"-c", "t.cfg"});
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.out, lines("Scan  pkt files: ..\nSave  ptb files: ..\n"));
  const std::string report = lines("Linktrail: cannot save " + shown("data\\KNOWN.ptb") + ": " +
                                   reason("Is a directory") + "\n");
  EXPECT_EQ(r.err, report);
  EXPECT_EQ(s.read("data/KNOWN.ptb"), kOldBase);
  // OTHER was saved, but no packet goes while any base is not on disk.
  EXPECT_TRUE(s.exists("data/OTHER.ptb"));
  EXPECT_EQ(s.list("in"), (std::vector<std::string>{"a.pkt", "b.pkt"}));
  EXPECT_EQ(maskDates(s.read("run.log")),
            lines("--- <now> ---\n") + report + lines("    Packets:     2  Messages:     2\n"));
}

TEST(WriteFailure, WhenEveryBaseIsSavedThePacketsGo) {
  Scratch s;
  node(s);
  const RunResult r = s.run({"-c", "t.cfg"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(s.list("in"), std::vector<std::string>{});
  EXPECT_EQ(s.list("data"), besideDataLock({"KNOWN.ptb", "OTHER.ptb"}));
}

TEST(WriteFailure, AReportThatCannotBeWrittenIsReportedAndTheOldOneStays) {
  Scratch s;
  node(s);
  s.write("data/KNOWN.pth", "the old report\r\n");
  s.makeDir("data/KNOWN.pth.tmp");
  const RunResult r = s.run({"-n", "-b", "*", "-c", "t.cfg"});
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.out, lines("Build pth files: ..\n"));
  EXPECT_EQ(r.err, lines("Linktrail: cannot write " + shown("data\\KNOWN.pth.tmp") + ": " +
                         reason("Is a directory") + "\n"));
  EXPECT_EQ(s.read("data/KNOWN.pth"), "the old report\r\n");
}

// A directory in the report's place is no old report: it stays as it is,
// with what it holds, and the run says why the report is not there.
TEST(WriteFailure, ADirectoryInTheReportsPlaceStaysAndIsReported) {
  Scratch s;
  node(s);
  s.makeDir("data/KNOWN.pth");
  s.write("data/KNOWN.pth/kept", "kept");
  const RunResult r = s.run({"-n", "-b", "*", "-c", "t.cfg"});
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.out, lines("Build pth files: ..\n"));
  EXPECT_EQ(r.err,
            lines("Linktrail: cannot put " + shown("data\\KNOWN.pth.tmp") + " in the place of " +
                  shown("data\\KNOWN.pth") + ": " + reason("Is a directory") + "\n"));
  EXPECT_EQ(s.read("data/KNOWN.pth/kept"), "kept");
  EXPECT_EQ(s.list("data"), besideDataLock({"KNOWN.ptb", "KNOWN.pth"}));
}

// A log on a device that takes no byte, as a log on a full disk: the failure
// is reported at the first line, the run does all its work without the log
// and ends with status 4. The packets still go: their routes are in the
// bases, and the log holds nothing of them that the bases lack.
TEST(WriteFailure, ALogThatTakesNoLineIsReportedAndTheRunDoesItsWork) {
  Scratch s;
  node(s);
  s.write("t.cfg", lines("Log /dev/full\nPktPath in\nDataDir data\nAddress 5020/1\nKillPkt Yes\n"
                         "Area KNOWN 30\nArea OTHER 30\n"));
  s.write("in/bad.pkt", "cut");
  s.setAge("in/bad.pkt", 3600);
  const RunResult r = s.run({"-c", "t.cfg"});
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.out, lines("Scan  pkt files: ...\nSave  ptb files: ..\n"));
  EXPECT_EQ(r.err, lines("Linktrail: cannot write the log /dev/full: " +
                         reason("No space left on device") +
                         "\nIncorrect packet file (or version): " + shown("in\\bad.pkt") +
                         " (too short: 3 bytes)\n"));
  EXPECT_EQ(s.read("data/KNOWN.ptb"),
            base({{5020, 1, 5020, 7, 1000}, {5020, 1, 5020, 2, today()}}));
  EXPECT_EQ(s.read("data/OTHER.ptb"), base({{5020, 1, 5020, 3, today()}}));
  EXPECT_EQ(s.list("in"), std::vector<std::string>{});
}

TEST(WriteFailure, OnOs2ABaseLeftAsOldByAKillComesBack) {
  if (build() != "os2") GTEST_SKIP() << "only the OS/2 replace steps a file aside";
  Scratch s;
  node(s);
  // A kill between the two moves of a replace leaves the base only here.
  s.write("data/KNOWN.ptb.old", kOldBase);
  ::unlink(s.path("data/KNOWN.ptb").c_str());
  const RunResult r = s.run({"-n", "-b", "KNOWN", "-c", "t.cfg"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(s.list("data"), besideDataLock({"KNOWN.ptb", "KNOWN.pth"}));
  EXPECT_EQ(s.read("data/KNOWN.ptb"), kOldBase);
}

}  // namespace
}  // namespace linktrail::e2e

// The clean pass run by the program (-n -l): ageing, dead areas' files, the
// sweep of empty bases and the rewrite of the configuration file with its
// backup, as the console, the files and the log show them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "e2e.h"
#include "support/expected_files.h"
#include "support/packet_builder.h"

namespace linktrail::e2e {
namespace {

using test::base;

// The log of a run: its header, a line naming each dead area, the statistics
// with the count of AREA lines commented out.
// An area that never had a base is named on the error stream too.
std::string logOf(int32_t killed, const std::vector<std::string>& dead = {},
                  const std::vector<std::string>& neverFedAreas = {}) {
  std::string text = lines("--- <now> ---\n");
  for (const std::string& key : dead) {
    text += lines("Kill area " + key + "\n");
    for (const std::string& never : neverFedAreas)
      if (never == key) text += neverFed(key);
  }
  text += lines("    Packets:     0  Messages:     0\n");
  if (killed != 0)
    text += lines("    New areas:   0  Kill areas:   " + std::to_string(killed) + "\n");
  return text;
}

TEST(Clean, DeadAreasAreRemovedAndCommentedOut) {
  Scratch s;
  const std::string config = lines(
      "Log run.log\nDataDir data\nArea LIVE 30\nArea AGED 30\narea never 30\nArea AGED 10\n"
      "AREA LIVELY 3\n");
  s.write("t.cfg", config);
  s.makeDir("data");
  const std::string live = base({{1, 2, 3, 4, today() - 30}, {5, 6, 7, 8, today()}});
  s.write("data/LIVE.ptb", live);
  s.write("data/LIVELY.ptb", base({{1, 2, 3, 4, today() - 3}}));
  s.write("data/AGED.ptb", base({{1, 2, 3, 4, today() - 31}}));
  s.write("data/AGED.pth", lines("a report\n"));
  s.write("data/ORPHAN.ptb", "");
  s.write("data/KEEP.ptb", base({{1, 2, 3, 4, 0}}));
  s.makeDir("data/sub.ptb");
  s.write("data/sub.ptb/inner.ptb", "");

  const RunResult r = s.run({"-n", "-l", "-c", "t.cfg"});

  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, lines("Clean ptb files: ....\n"));
  EXPECT_EQ(r.err, neverFed("NEVER"));
  EXPECT_EQ(s.list("data"), besideDataLock({"KEEP.ptb", "LIVE.ptb", "LIVELY.ptb", "sub.ptb"}));
  EXPECT_TRUE(s.exists("data/sub.ptb/inner.ptb"));
  EXPECT_EQ(s.read("data/LIVE.ptb"), live);
  EXPECT_EQ(maskDates(s.read("t.cfg")), lines("Log run.log\nDataDir data\nArea LIVE 30\n"
                                              "; Autokilled at <now>\n; Area AGED 30\n"
                                              "; Autokilled at <now>\n; area never 30\n"
                                              "; Autokilled at <now>\n; Area AGED 10\n"
                                              "AREA LIVELY 3\n"));
  EXPECT_EQ(s.read("t.bak"), config);
  EXPECT_EQ(s.list(""),
            besideLockFile(std::vector<std::string>{"data", "run.log", "t.bak", "t.cfg"}));
  // Two AREA lines of AGED were commented out, and NEVER's one.
  EXPECT_EQ(maskDates(s.read("run.log")), logOf(3, {"AGED", "NEVER"}, {"NEVER"}));
}

TEST(Clean, NoCommentDropsTheLinesAndEachRewriteRenewsTheBackup) {
  Scratch s;
  const std::string config = lines("NoComment\nLog run.log\nArea LIVE 30\nArea AGED 30\n");
  s.write("t.cfg", config);
  s.write("LIVE.ptb", base({{1, 2, 3, 4, today()}}));
  s.write("AGED.ptb", base({{1, 2, 3, 4, today() - 100}}));

  RunResult r = s.run({"-n", "-l", "-c", "t.cfg"});
  EXPECT_EQ(r.out, lines("Clean ptb files: ..\n"));
  const std::string first = lines("NoComment\nLog run.log\nArea LIVE 30\n");
  EXPECT_EQ(s.read("t.cfg"), first);
  EXPECT_EQ(s.read("t.bak"), config);

  // The next run finds LIVE aged too: one backup generation, the last text.
  s.write("LIVE.ptb", base({{1, 2, 3, 4, today() - 31}}));
  r = s.run({"-n", "-l", "-c", "t.cfg"});
  EXPECT_EQ(r.out, lines("Clean ptb files: .\n"));
  EXPECT_EQ(s.read("t.cfg"), lines("NoComment\nLog run.log\n"));
  EXPECT_EQ(s.read("t.bak"), first);
  EXPECT_EQ(s.list(""), besideLockFile(besideDataLock({"run.log", "t.bak", "t.cfg"})));
  EXPECT_EQ(maskDates(s.read("run.log")), logOf(1, {"AGED"}) + logOf(1, {"LIVE"}));
}

TEST(Clean, WithoutDeadAreasTheConfigurationIsNotTouched) {
  Scratch s;
  const std::string config = lines("Log run.log\nArea LIVE 30\n");
  s.write("t.cfg", config);
  s.write("LIVE.ptb", base({{1, 2, 3, 4, today()}}));
  s.write("OLD.ptb", "");
  const RunResult r = s.run({"-n", "-l", "-c", "t.cfg"});
  EXPECT_EQ(r.out, lines("Clean ptb files: .\n"));
  EXPECT_EQ(s.read("t.cfg"), config);
  EXPECT_EQ(s.list(""), besideLockFile(besideDataLock({"LIVE.ptb", "run.log", "t.cfg"})));
  EXPECT_EQ(maskDates(s.read("run.log")), runLog(0));
}

TEST(Clean, BlockedBackupNameLeavesTheConfigurationAsItWas) {
  Scratch s;
  const std::string config = lines("Log run.log\nArea GONE 30\n");
  s.write("t.cfg", config);
  s.makeDir("t.bak");
  s.write("t.bak/keep", "x");
  const RunResult r = s.run({"-n", "-l", "-c", "t.cfg"});
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.out, lines("Clean ptb files: .\n"));
  const std::string report =
      lines("Linktrail: cannot keep the old text of t.cfg as t.bak: " + reason("Is a directory") +
            "; it is unchanged\n");
  EXPECT_EQ(r.err, neverFed("GONE") + report);
  EXPECT_EQ(s.read("t.cfg"), config);
  EXPECT_EQ(s.list(""), besideLockFile(besideDataLock({"run.log", "t.bak", "t.cfg"})));
  EXPECT_EQ(
      maskDates(s.read("run.log")),
      lines("--- <now> ---\nKill area GONE\n") + neverFed("GONE") + report +
          lines("    Packets:     0  Messages:     0\n    New areas:   0  Kill areas:   1\n"));
}

TEST(Clean, BlockedTemporaryNameIsReportedAndTheConfigurationKept) {
  Scratch s;
  const std::string config = lines("Log run.log\nArea GONE 30\n");
  s.write("t.cfg", config);
  s.makeDir("t.$$$");
  const RunResult r = s.run({"-n", "-l", "-c", "t.cfg"});
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.out, lines("Clean ptb files: .\n"));
  const std::string report = lines("Linktrail: cannot write t.$$$: " + reason("Is a directory") +
                                   "; t.cfg is unchanged\n");
  EXPECT_EQ(r.err, neverFed("GONE") + report);
  EXPECT_EQ(s.read("t.cfg"), config);
  EXPECT_EQ(s.list(""), besideLockFile(besideDataLock({"run.log", "t.$$$", "t.cfg"})));
  EXPECT_EQ(maskDates(s.read("run.log")), lines("--- <now> ---\nKill area GONE\n") +
                                              neverFed("GONE") + report +
                                              lines("    Packets:     0  Messages:     0\n"));
}

// A base that cannot be read (here a directory in its place) is no empty
// base: it is reported, and neither the clean pass nor the scan's save
// touches it or kills its area.
TEST(Clean, ABaseThatCannotBeReadLeavesItsAreaAlone) {
  for (const bool scan : {false, true}) {
    SCOPED_TRACE(scan ? "scan and clean" : "clean");
    Scratch s;
    const std::string config =
        lines("Log run.log\nDataDir data\nPktPath in\nKillPkt Yes\nAddress 5020/1\nArea ODD 30\n");
    s.write("t.cfg", config);
    s.makeDir("in");
    s.makeDir("data");
    s.makeDir("data/ODD.ptb");
    s.write("data/ODD.ptb/keep", "x");
    // A message of the area: the scan loads its base and must not save it.
    s.write("in/a.pkt", test::packet({test::echoMessage("ODD", {"5020/2"})}));
    std::vector<std::string> args = {"-l", "-c", "t.cfg"};
    if (!scan) args.insert(args.begin(), "-n");
    const RunResult r = s.run(args);
    EXPECT_EQ(r.status, 4);
    const std::string name = shown("data\\ODD.ptb");
    const std::string start = "Linktrail: cannot read " + name + ": ";
    const std::string end = "; the area is left alone" + eol();
    EXPECT_EQ(r.err.substr(0, start.size()), start) << r.err;
    ASSERT_GE(r.err.size(), end.size());
    EXPECT_EQ(r.err.substr(r.err.size() - end.size()), end) << r.err;
    EXPECT_EQ(r.err.find(eol()), r.err.size() - eol().size()) << "reported once: " << r.err;
    EXPECT_EQ(s.read("t.cfg"), config);
    EXPECT_EQ(s.read("data/ODD.ptb/keep"), "x");
    EXPECT_EQ(s.list(""),
              besideLockFile(std::vector<std::string>{"data", "in", "run.log", "t.cfg"}));
    EXPECT_EQ(s.list("data"), besideDataLock({"ODD.ptb"}));
    // The area took no routes from the packet, so the packet stays for a run
    // that can read the base.
    EXPECT_TRUE(s.exists("in/a.pkt"));
    const std::string log = s.read("run.log");
    EXPECT_NE(log.find(r.err), std::string::npos) << log;
    EXPECT_EQ(log.find("Kill area"), std::string::npos) << log;
  }
}

}  // namespace
}  // namespace linktrail::e2e

// A configuration the run cannot use is stopped before anything is touched
// (exit status 5), -t/--test reports every finding with its line, and the
// POSIX program finds the configuration named after it beside its own file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e.h"

namespace linktrail::e2e {
namespace {

struct StopRow {
  std::string cfg;
  std::vector<std::string> args;
  std::string err;  // the message, with its "Linktrail: " and its end
};

TEST(ConfigCheck, ADirectoryTheRunNeedsStopsItBeforeAnythingIsTouched) {
  const std::vector<StopRow> rows = {
      {"PktPath in\nDataDir data\n", {}, "PktPath \"" + shown("in\\") + "\" does not exist"},
      {"PktPath data\\t.cfg\nDataDir data\n",
       {},
       "PktPath \"" + shown("data\\t.cfg\\") + "\" is not a directory"},
      {"PktPath pkt\nDataDir data \n",
       {"-l"},
       "DataDir \"" + shown("data \\") + "\" does not exist"},
      {"PktPath pkt\nDataDir nodata\n",
       {"-n", "-l"},
       "DataDir \"" + shown("nodata\\") + "\" does not exist"},
      {"PktPath pkt\nDataDir nodata\n",
       {"-n", "-b", "*"},
       "DataDir \"" + shown("nodata\\") + "\" does not exist"},
  };
  for (const StopRow& row : rows) {
    SCOPED_TRACE(row.cfg);
    // Win32 drops trailing blanks from names: "data " may be "data" there.
    if (build() == "win32" && row.cfg.find(" \n") != std::string::npos) continue;
    Scratch s;
    s.makeDir("data");
    s.makeDir("pkt");
    s.write("pkt/a.pkt", "no packet");
    s.write("data/t.cfg", "");
    s.write("data/A.ptb", std::string(20, '\0'));
    s.write("t.cfg", row.cfg + "Log run.log\nKillPkt Yes\nArea A 1\n");
    std::vector<std::string> args = row.args;
    args.insert(args.end(), {"-c", "t.cfg"});
    const RunResult r = s.run(args);
    EXPECT_EQ(r.status, 5);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, lines("Linktrail: " + row.err + "; nothing was done\n"));
    EXPECT_FALSE(s.exists("run.log"));
    EXPECT_TRUE(s.exists("pkt/a.pkt"));
    EXPECT_EQ(s.read("data/A.ptb"), std::string(20, '\0'));
    EXPECT_EQ(s.read("t.cfg"), row.cfg + "Log run.log\nKillPkt Yes\nArea A 1\n");
  }
}

// Closed by its mode, to root as well: the test's finding names the line,
// and a run stops before anything is touched.
TEST(ConfigCheck, ADirectoryTheRunCannotReadIsAFindingAndStopsTheRun) {
  if (build() == "win32") GTEST_SKIP() << "the Wine server opens files with its own rights";
  const struct {
    std::string cfg;
    std::string finding;
  } rows[] = {
      {"PktPath closed\nDataDir data\n", "t.cfg:2: PktPath \"" + shown("closed\\") + "\""},
      {"PktPath in\nDataDir closed\n", "t.cfg:3: DataDir \"" + shown("closed\\") + "\""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.cfg);
    Scratch s;
    s.makeDir("in");
    s.makeDir("data");
    s.makeDir("closed");
    s.write("in/a.pkt", "no packet");
    const std::string cfg = "Log run.log\n" + row.cfg + "KillPkt Yes\nArea A 1\n";
    s.write("t.cfg", cfg);
    std::filesystem::permissions(s.path("closed"), std::filesystem::perms::none);
    const RunResult test = s.runAsOwner({"-t", "-c", "t.cfg"});
    EXPECT_EQ(test.status, 5);
    EXPECT_EQ(test.out, lines(row.finding + " cannot be read\n"));
    const RunResult r = s.runAsOwner({"-c", "t.cfg"});
    EXPECT_EQ(r.status, 5);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, lines("Linktrail: " + row.finding.substr(row.finding.find(' ') + 1) +
                           " cannot be read; nothing was done\n"));
    EXPECT_FALSE(s.exists("run.log"));
    EXPECT_TRUE(s.exists("in/a.pkt"));
    EXPECT_EQ(s.read("t.cfg"), cfg);
    std::filesystem::permissions(s.path("closed"), std::filesystem::perms::owner_all);
  }
}

// OS/2 cannot learn before making a file that a directory refuses it (the
// read-only attribute of a directory keeps no file out); the run reports
// the failure when it comes.
TEST(ConfigCheck, TestModeFindsADirectoryThatCannotBeWritten) {
  if (build() == "win32") GTEST_SKIP() << "the Wine server opens files with its own rights";
  const struct {
    std::string cfg;
    std::string finding;
  } rows[] = {
      {"PktPath ro\nDataDir data\n",
       "t.cfg:2: PktPath \"" + shown("ro\\") + "\" (KillPkt deletes the packets)"},
      {"PktPath in\nDataDir ro\n", "t.cfg:3: DataDir \"" + shown("ro\\") + "\""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.cfg);
    Scratch s;
    s.makeDir("in");
    s.makeDir("data");
    s.makeDir("ro");
    s.write("t.cfg", "Log run.log\n" + row.cfg + "KillPkt Yes\nArea A 1\n");
    std::filesystem::permissions(
        s.path("ro"), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const RunResult r = s.runAsOwner({"-t", "-c", "t.cfg"});
    if (build() == "posix") {
      EXPECT_EQ(r.status, 5);
      EXPECT_EQ(r.out, lines(row.finding + " cannot be written\n"));
    } else {
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.out, lines("t.cfg: no findings\n"));
    }
    std::filesystem::permissions(s.path("ro"), std::filesystem::perms::owner_all);
  }
}

// "in/" and "in\\" name the directory as "in" does: the program adds no
// second separator, neither to the names it opens nor to those it shows.
TEST(ConfigCheck, ADirectoryEndingInASeparatorGetsNoSecondOne) {
  for (const std::string separator : {"/", "\\"}) {
    SCOPED_TRACE(separator);
    Scratch s;
    s.makeDir("in");
    s.makeDir("data");
    s.write("in/bad.pkt", "bad");
    s.write("t.cfg", "PktPath in" + separator + "\nDataDir nodata" + separator + "\n");
    const RunResult test = s.run({"-t", "-c", "t.cfg"});
    EXPECT_EQ(test.status, 5);
    EXPECT_EQ(test.out,
              lines("t.cfg:2: DataDir \"" + shown("nodata" + separator) + "\" does not exist\n"));
    s.write("t.cfg", "PktPath in" + separator + "\nDataDir data" + separator + "\n");
    const RunResult r = s.run({"-c", "t.cfg"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, lines("Incorrect packet file (or version): " + shown("in" + separator) +
                           "bad.pkt (too short: 3 bytes)\n"));
  }
}

TEST(ConfigCheck, DirectoriesOnlyTheSkippedPassesWouldUseDoNotStopTheRun) {
  Scratch s;
  s.write("t.cfg", "PktPath nowhere\nDataDir nodata\nLog run.log\n");
  const RunResult r = s.run({"-n", "-c", "t.cfg"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(s.exists("run.log"));
}

TEST(ConfigCheck, AConfigurationThatIsNoRegularFileIsNotUsed) {
  Scratch s;
  s.makeDir("t.cfg");
  const RunResult r = s.run({"-n", "-c", "t.cfg"});
  if (build() == "win32") {
    // The Win32 runtime does not open a directory as a file at all.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, lines("Error open cfg: t.cfg\n"));
  } else {
    EXPECT_EQ(r.status, 5);
    EXPECT_EQ(r.err, lines("Linktrail: the configuration file \"t.cfg\" is not a regular "
                           "file; nothing was done\n"));
  }
}

TEST(ConfigCheck, TestModeReportsEveryFindingWithItsLineAndTouchesNothing) {
  Scratch s;
  const std::string cfg =
      "PktPth in\n"
      "LogFile x\n"
      "KillPkt true\n"
      "Area X ninety\n"
      "Log run.log \n"
      "DataDir nodata\n"
      "Address 2:5020/1@fidonet\n"
      "Area Y 14 bad\n"
      "Address 5020\n";
  s.write("t.cfg", cfg);
  for (const char* option : {"-t", "--test"}) {
    SCOPED_TRACE(option);
    const RunResult r = s.run({option, "-c", "t.cfg"});
    EXPECT_EQ(r.status, 5);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, lines("t.cfg:1: unknown keyword \"PktPth\" (PktPath?); the line is ignored\n"
                           "t.cfg:2: \"LogFile\" is read as Log with the value \"File x\"\n"
                           "t.cfg:3: KillPkt \"true\" is neither Yes nor No; the setting is "
                           "unchanged\n"
                           "t.cfg:4: keep time \"ninety\" is not a number; the area keeps its "
                           "routes 0 days\n"
                           "t.cfg:5: Log \"run.log \" ends in blanks, which are part of the name\n"
                           "t.cfg:6: DataDir \"" +
                           shown("nodata\\") +
                           "\" does not exist\n"
                           "t.cfg:8: Incorrect line: \"Area Y 14 bad\"\n"
                           "t.cfg:9: Invalid address 5020\n"));
    EXPECT_EQ(s.list(""), std::vector<std::string>{"t.cfg"});
    EXPECT_EQ(s.read("t.cfg"), cfg);
  }
}

// A run reads such a file as one line and says nothing; the test says it.
TEST(ConfigCheck, LinesEndedByCarriageReturnAloneAreAFinding) {
  Scratch s;
  s.write("t.cfg", "Area A 14\rArea B 14\r");
  const RunResult r = s.run({"-t", "-n", "-c", "t.cfg"});
  EXPECT_EQ(r.status, 5);
  EXPECT_NE(r.out.find("t.cfg: the lines end in CR alone, so the file is read as one line"),
            std::string::npos)
      << r.out;
  s.write("t.cfg", "Area A 14\r\nArea B 14\r\n");
  EXPECT_EQ(s.run({"-t", "-n", "-c", "t.cfg"}).out.find("CR alone"), std::string::npos);
}

TEST(ConfigCheck, TestModeOnASoundConfigurationExitsZero) {
  Scratch s;
  s.makeDir("in");
  s.makeDir("data");
  s.write("in/a.pkt", "no packet");
  s.write("t.cfg", "PktPath in\nDataDir data\nLog run.log\nKillPkt Yes\nArea A 14 2:5020/1\n");
  const RunResult r = s.run({"-t", "-l", "-c", "t.cfg"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, lines("t.cfg: no findings\n"));
  EXPECT_EQ(r.err, "");
  EXPECT_FALSE(s.exists("run.log"));
  EXPECT_TRUE(s.exists("in/a.pkt"));
  EXPECT_TRUE(s.list("data").empty());
}

TEST(ConfigCheck, TestModeWithoutTheFileIsStatusOne) {
  Scratch s;
  const RunResult r = s.run({"-t", "-c", "x.cfg"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, lines("Error open cfg: x.cfg\n"));
}

TEST(ConfigCheck, StartedThroughPathTheProgramFindsTheConfigurationBesideItsFile) {
  if (build() != "posix") GTEST_SKIP() << "the other builds name it after argv[0]";
  Scratch s;
  s.makeDir("bin");
  const std::string copy = s.path("bin/linktrail").string();
  std::filesystem::copy_file(std::getenv("LINKTRAIL_PROGRAM"), copy);
  s.write("bin/linktrail.cfg", "Log beside.log\n");
  s.write("linktrail.cfg", "Log here.log\n");  // where argv[0] alone would lead
  const int process = s.start(
      {"/bin/sh", "-c", "PATH='" + s.path("bin").string() + "'; export PATH; exec linktrail -n"});
  EXPECT_EQ(Scratch::finish(process), 0);
  EXPECT_TRUE(s.exists("beside.log"));
  EXPECT_FALSE(s.exists("here.log"));
}

}  // namespace
}  // namespace linktrail::e2e

// A configuration the run cannot use is stopped before anything is touched
// (exit status 5), -t/--test reports every finding with its line, and the
// POSIX program finds the configuration named after it beside its own file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e.h"

namespace linktrail::e2e {
namespace {

namespace fs = std::filesystem;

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
    const std::string cfg = "Log run.log\n" + row.cfg + "KillPkt Yes\nArea A 1\nAddress 5020/1\n";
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
    s.write("t.cfg", "Log run.log\n" + row.cfg + "KillPkt Yes\nArea A 1\nAddress 5020/1\n");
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
    s.write("t.cfg",
            "PktPath in" + separator + "\nDataDir nodata" + separator + "\nAddress 5020/1\n");
    const RunResult test = s.run({"-t", "-c", "t.cfg"});
    EXPECT_EQ(test.status, 5);
    EXPECT_EQ(test.out,
              lines("t.cfg:2: DataDir \"" + shown("nodata" + separator) + "\" does not exist\n"));
    s.write("t.cfg",
            "PktPath in" + separator + "\nDataDir data" + separator + "\nAddress 5020/1\n");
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

// What is no configuration is refused before the lock and before it is
// read: a FIFO (an open that waits for a writer would hold the run for
// good), a device (/dev/zero never ends; NUL on Win32) and a file larger
// than any node's configuration. The check of -t says the same as a finding.
TEST(ConfigCheck, AFileThatIsNoConfigurationIsRefusedAtOnce) {
  struct Row {
    std::string name;   // as given with -c
    std::string shown;  // in the messages
    std::string why;
  };
  const std::string notRegular = "is not a regular file";
  const std::string tooLarge = "is larger than the 16 MiB a configuration file may have";
  std::vector<Row> rows = {{"big.cfg", "big.cfg", tooLarge}};
  if (build() == "win32") {
    rows.push_back({"NUL", "NUL", notRegular});
  } else {
    rows.push_back({"fifo.cfg", "fifo.cfg", notRegular});
    rows.push_back({"/dev/zero", "/dev/zero", notRegular});
  }
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Scratch s;
    s.write("big.cfg", "Log run.log\n");
    fs::resize_file(s.path("big.cfg"), (std::uintmax_t{16} << 20) + 1);
    if (build() != "win32") {
      ASSERT_EQ(::mkfifo(s.path("fifo.cfg").c_str(), 0600), 0);
    }
    const std::vector<std::string> before = s.list("");
    const RunResult r = s.runAtMost(60, {"-n", "-c", row.name});
    EXPECT_EQ(r.status, 5);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, lines("Linktrail: the configuration file \"" + row.shown + "\" " + row.why +
                           "; nothing was done\n"));
    const RunResult t = s.runAtMost(60, {"-t", "-c", row.name});
    EXPECT_EQ(t.status, 5);
    EXPECT_EQ(t.out, lines(row.shown + ": the configuration file \"" + row.shown + "\" " + row.why +
                           "\n"));
    EXPECT_EQ(t.err, "");
    EXPECT_EQ(s.list(""), before);  // no log, no lock file
  }
}

// The cap lies beyond any real configuration: a file of exactly 16 MiB is
// read (its zero bytes end every piece at once).
TEST(ConfigCheck, AConfigurationOfSixteenMiBIsRead) {
  Scratch s;
  s.write("t.cfg", "Log run.log\n");
  fs::resize_file(s.path("t.cfg"), std::uintmax_t{16} << 20);
  const RunResult r = s.run({"-n", "-c", "t.cfg"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(maskDates(s.read("run.log")), runLog());
}

// A file of garbage has a finding on every line; the check lists the first
// hundred and counts the rest.
TEST(ConfigCheck, TestModeListsTheFirstHundredFindingsAndCountsTheRest) {
  for (const int bad : {100, 101, 250}) {
    SCOPED_TRACE(bad);
    Scratch s;
    std::string cfg = "DataDir nodata\n";
    for (int i = 0; i < bad - 1; ++i) cfg += "Shft " + std::to_string(i) + "\n";
    cfg += "Address 5020/1\n";
    s.write("t.cfg", cfg);
    const RunResult r = s.run({"-t", "-c", "t.cfg"});
    EXPECT_EQ(r.status, 5);
    std::string want = "t.cfg:1: DataDir \"" + shown("nodata\\") + "\" does not exist\n";
    for (int i = 0; i < 99; ++i)
      want += "t.cfg:" + std::to_string(i + 2) +
              ": unknown keyword \"Shft\" (Shift?); the line is ignored\n";
    if (bad == 101) want += "t.cfg: 1 more finding not listed\n";
    if (bad == 250) want += "t.cfg: 150 more findings not listed\n";
    EXPECT_EQ(r.out, lines(want));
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
  s.write(
      "t.cfg",
      "PktPath in\nDataDir data\nLog run.log\nKillPkt Yes\nArea A 14 2:5020/1\nAddress 5020/1\n");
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

// Settings a run would take otherwise than meant, or that leave the views
// without what the sysop asked for: each a finding on its line.
TEST(ConfigCheck, TheAddressSilentDaysAndNodelistAreChecked) {
  const struct {
    const char* what;
    std::string settings;  // after "DataDir data"
    std::string findings;
  } rows[] = {
      {"no Address", "", "t.cfg: no Address is set; every tree would be rooted at 0/0\n"},
      {"Address 0/0", "Address 0/0\n",
       "t.cfg:2: Address 0/0 is no node's address; every tree would be rooted at 0/0\n"},
      {"SilentDays junk", "Address 5020/1\nSilentDays abc\nSilentDays -1\nSilentDays 3x\n",
       "t.cfg:3: SilentDays \"abc\" is not a number of 0 or more; the setting is unchanged\n"
       "t.cfg:4: SilentDays \"-1\" is not a number of 0 or more; the setting is unchanged\n"
       "t.cfg:5: SilentDays \"3x\" is read as 3\n"},
      {"a Nodelist that matches nothing", "Address 5020/1\nNodelist nl/NODELIST.*\n",
       std::string("t.cfg:3: Nodelist \"nl/NODELIST.*") +
           "\" matches no file named by a day number\n"},
      {"a Nodelist that names no file", "Address 5020/1\nNodelist nl/NODELIST.TXT\n",
       "t.cfg:3: Nodelist \"nl/NODELIST.TXT\" names no file\n"},
      {"only an archive", "Address 5020/1\nNodelist nl/ARC.*\n",
       "t.cfg:3: Nodelist \"nl/ARC.*\" matches no file named by a day number\n"},
      {"a nodelist without a system", "Address 5020/1\nNodelist nl/EMPTY.*\n",
       std::string("t.cfg:3: Nodelist \"nl/EMPTY.*\": nl/EMPTY.001") + " lists no system\n"},
      {"a sound nodelist", "Address 5020/1\nNodelist nl/NODELIST.*\n", "t.cfg: no findings\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    Scratch s;
    s.makeDir("data");
    s.makeDir("nl");
    s.write("nl/ARC.Z01", "PK");
    s.write("nl/EMPTY.001", "; nothing but comments\r\n");
    if (std::string(row.what) == "a sound nodelist")
      s.write("nl/NODELIST.001", "Zone,2,Europe,Europe,Z,-,300,\r\n");
    s.write("t.cfg", "DataDir data\n" + row.settings);
    const RunResult r = s.run({"-t", "-n", "-c", "t.cfg"});
    EXPECT_EQ(r.out, lines(row.findings));
    EXPECT_EQ(r.status, std::string(row.findings).find("no findings") != std::string::npos ? 0 : 5);
  }
}

}  // namespace
}  // namespace linktrail::e2e

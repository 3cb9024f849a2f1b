// The run state: its initial values, the day a run started now takes, this
// node's own address in an area, and the log's lines.
#include "run/run_state.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "base/day_number.h"
#include "lib/date_time.h"
#include "run/exit_status.h"
#include "support/run_fixture.h"

namespace linktrail {
namespace {

TEST(RunState, InitialValues) {
  const RunState run;
  EXPECT_FALSE(run.cfgFile.has_value());
  EXPECT_FALSE(run.buildMask.has_value());
  EXPECT_FALSE(run.doClean);
  EXPECT_FALSE(run.noScan);
  EXPECT_FALSE(run.KillPkt);
  EXPECT_FALSE(run.NoComment);
  EXPECT_EQ(run.PktPath, ".\\");
  EXPECT_EQ(run.DataDir, ".\\");
  EXPECT_EQ(run.Log, "");
  EXPECT_EQ(run.Shift, 3);
  EXPECT_EQ(run.Default, 30);
  EXPECT_EQ(run.Address, (NodeAddress{0, 0}));
  EXPECT_EQ(run.AreaTable.size(), 0u);
  EXPECT_FALSE(run.logFile);
  EXPECT_EQ(run.packetCount, 0);
  EXPECT_EQ(run.messageCount, 0);
  EXPECT_EQ(run.newAreaCount, 0);
  EXPECT_EQ(run.killAreaCount, 0);
  EXPECT_EQ(run.console, stdout);
  EXPECT_EQ(run.errors, stderr);
}

TEST(RunState, RunDayIsTodaysDayNumber) {
  const LocalTime before = localTime();
  const RunState run = startRun();
  const LocalTime after = localTime();
  // Either side of midnight would do; both cannot be wrong.
  const uint32_t first = dayNumber(before.year, before.month, before.day);
  const uint32_t last = dayNumber(after.year, after.month, after.day);
  EXPECT_TRUE(run.runDay == first || run.runDay == last) << run.runDay;
}

TEST(RunState, OwnAddressFillsZeroPartsFromTheSetting) {
  RunState run;
  run.Address = {5020, 1};
  Area area;
  EXPECT_EQ(ownAddress(run, area), (NodeAddress{5020, 1}));
  area.ownNet = 460;
  EXPECT_EQ(ownAddress(run, area), (NodeAddress{460, 1}));
  area.ownNode = 12;
  EXPECT_EQ(ownAddress(run, area), (NodeAddress{460, 12}));
}

TEST(RunState, ScanThreadsFollowTheMachineWithTwoReadersAtLeast) {
  const struct {
    unsigned processors;
    int readers, recorders;
  } cases[] = {
      {0, 2, 1},  // not known: as for a small machine
      {1, 2, 1},  // readers mostly wait for the system, so two still pay
      {2, 2, 1},  {4, 4, 2},  {6, 6, 3},  {8, 8, 3},  {12, 8, 3},
      {13, 8, 4}, {15, 8, 4}, {20, 8, 5}, {29, 8, 8}, {64, 8, 8},
  };
  for (const auto& c : cases) {
    const ReadAheadSettings settings = scanThreadsFor(c.processors);
    EXPECT_EQ(settings.readers, c.readers) << c.processors;
    EXPECT_EQ(settings.recorders, c.recorders) << c.processors;
    EXPECT_EQ(settings.packets, ReadAheadSettings().packets);
    EXPECT_EQ(settings.bytes, ReadAheadSettings().bytes);
  }
}

TEST(RunLog, EveryLineIsOnDiskAsSoonAsItIsWritten) {
  // Read from the file itself, not through the stream: a run killed now
  // leaves these lines.
  test::RunFixture f;
  f.openLog();
  logLine(f.run, "--- %s ---\n", "now");
  EXPECT_EQ(f.dir.read("run.log"), test::textLines("--- now ---\n"));
  reportError(f.run, "Incorrect packet file (or version): %s (%s)\n", "a.pkt", "too short");
  EXPECT_EQ(
      f.dir.read("run.log"),
      test::textLines("--- now ---\nIncorrect packet file (or version): a.pkt (too short)\n"));
  EXPECT_EQ(exitStatus(f.run), kExitDone);
}

TEST(RunLog, ALineTheLogCannotTakeIsReportedAndEndsTheLog) {
  // A stream that takes no writes stands for a log on a disk that takes no
  // more bytes.
  const std::string failed = "Linktrail: cannot write the log ";
  struct Case {
    const char* what;
    void (*write)(RunState&);
    std::string errors;  // before the failure of the log
  };
  const Case cases[] = {
      {"a log line", [](RunState& run) { logLine(run, "--- now ---\n"); }, ""},
      {"an error line", [](RunState& run) { reportError(run, "Incorrect %s\n", "a.pkt"); },
       "Incorrect a.pkt\n"},
  };
  for (const Case& c : cases) {
    test::RunFixture f;
    f.dir.write("run.log", "old lines\n");
    f.run.Log = f.dir.name("run.log");
    f.run.logFile = autoPtr<FILE>(f.run.Log.c_str(), "r");
    ASSERT_TRUE(f.run.logFile) << c.what;
    c.write(f.run);
    const std::string report = c.errors + failed + f.run.Log + ": " + std::strerror(EBADF) + "\n";
    EXPECT_EQ(f.errors(), report) << c.what;
    EXPECT_FALSE(f.run.logFile) << c.what;
    EXPECT_EQ(exitStatus(f.run), kExitFileFailed) << c.what;
    // The rest of the run goes on without the log, and says so only once.
    logLine(f.run, "    Packets: %5d  Messages: %5d\n", 0, 0);
    reportError(f.run, "Incorrect %s\n", "b.pkt");
    EXPECT_EQ(f.errors(), report + "Incorrect b.pkt\n") << c.what;
    closeLog(f.run);
    EXPECT_EQ(f.dir.read("run.log"), "old lines\n") << c.what;
  }
}

TEST(RunLog, ClosingAnOpenLogIsQuietAndAClosedOneIsLeftAlone) {
  test::RunFixture f;
  f.openLog();
  logLine(f.run, "one\n");
  closeLog(f.run);
  EXPECT_FALSE(f.run.logFile);
  closeLog(f.run);
  EXPECT_EQ(f.errors(), "");
  EXPECT_EQ(exitStatus(f.run), kExitDone);
  EXPECT_EQ(f.dir.read("run.log"), test::textLines("one\n"));
}

}  // namespace
}  // namespace linktrail

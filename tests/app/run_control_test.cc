// The run state's initial values and the driver's own reports: a lock that
// was not obtained, the library's failures, and the statistics lines.
#include <gtest/gtest.h>

#include <new>
#include <string>

#include "app/driver.h"
#include "base/day_number.h"
#include "lib/date_time.h"
#include "lib/mutex_sem.h"
#include "lib/ox_except.h"
#include "run/run_state.h"
#include "support/temp_files.h"

namespace linktrail {
namespace {

using test::Captured;
using test::TempDir;
using test::textLines;

// These are the values a run keeps for whatever nothing else sets. The paths are a dot and one
// backslash, doubled here only for the string literal.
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

// startRun reads the clock itself, so the test takes one reading before it and one after, and
// compares with the day of each.
TEST(RunState, RunDayIsTodaysDayNumber) {
  const LocalTime before = localTime();
  const RunState run = startRun();
  const LocalTime after = localTime();
  // Either side of midnight would do; both cannot be wrong.
  const uint32_t first = dayNumber(before.year, before.month, before.day);
  const uint32_t last = dayNumber(after.year, after.month, after.day);
  EXPECT_TRUE(run.runDay == first || run.runDay == last) << run.runDay;
}

// Net and node fall back separately. With the setting 5020/1, an area with only net 460 gets
// 460/1, taking just the node from the setting; once its own node 12 is set, nothing is taken from
// there.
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

// The results are plain integers here: 0 and 2 let the run go on silently, 1 reports the timeout
// and -1 the failure. System error 13 is passed for every row but expected only in the text for
// -1.
TEST(Driver, LockResults) {
  const std::string name = singleInstanceLockName();
  const struct {
    int result;
    bool goesOn;
    std::string message;
  } rows[] = {
      {0, true, ""},
      {2, true, ""},  // the previous owner died: the lock is ours
      {1, false,
       "Linktrail: another run still holds the lock \"" + name +
           "\" after 10 seconds; nothing was done\n"},
      {-1, false,
       "Linktrail: cannot use the single-instance lock \"" + name +
           "\" (system error 13); nothing was done\n"},
  };
  for (const auto& row : rows) {
    // State and capture are made anew for each row, so a message from one result cannot show up in
    // the check of the next. Setting run.errors sends the reports to the capture instead of
    // stderr.
    RunState run;
    Captured errors;
    run.errors = errors.get();
    EXPECT_EQ(lockObtained(run, name, row.result, 13), row.goesOn) << row.result;
    EXPECT_EQ(errors.text(), row.message) << row.result;
  }
}

TEST(Driver, LibraryFailuresEndTheRunWithStatusThree) {
  TempDir dir;
  RunState run;
  Captured errors;
  run.errors = errors.get();
  // The log is opened in the temporary directory before the guard runs, because the failure is
  // expected there as well as on the captured error stream. It is read back below without a close
  // in the test, since the guard has already closed it.
  run.logFile = autoPtr<FILE>(dir.path("run.log").string().c_str(), "a");
  const int status = guardInternalFailures(run, []() -> int { throw oxExcStr(noMemory); });
  EXPECT_EQ(status, 3);
  EXPECT_EQ(errors.text(), "Linktrail: internal failure: oxExcStr: Not enough memory\n");
  EXPECT_FALSE(run.logFile);  // closed before the lock is let go
  EXPECT_EQ(dir.read("run.log"), textLines("! Internal failure: oxExcStr: Not enough memory\n"));
}

// No log is open here, so the guard must also cope with having only the error stream to report to.
// A callback that returns normally keeps its status, 1 in the last check.
TEST(Driver, ExhaustedMemoryEndsTheRunWithStatusThree) {
  RunState run;
  Captured errors;
  run.errors = errors.get();
  EXPECT_EQ(guardInternalFailures(run, []() -> int { throw std::bad_alloc(); }), 3);
  EXPECT_EQ(errors.text(), "Linktrail: internal failure: out of memory\n");
  EXPECT_EQ(guardInternalFailures(run, [] { return 1; }), 1);
}

// Each call has its own directory, so the file opened for appending starts out empty and the
// returned text comes from this one writeStatistics call.
std::string statistics(int32_t newAreas, int32_t killAreas) {
  TempDir dir;
  RunState run;
  run.packetCount = 12;
  run.messageCount = 34567;
  run.newAreaCount = newAreas;
  run.killAreaCount = killAreas;
  run.logFile = autoPtr<FILE>(dir.path("run.log").string().c_str(), "a");
  writeStatistics(run);
  // Closing writes out what stdio still buffers; reading the file before that could miss the
  // lines.
  run.logFile.close();
  return dir.read("run.log");
}

// Covers no area changes, only new areas and only killed ones. One count above zero is enough for
// the second line, which then shows the other as 0. The 1000 is wider than the three places given
// to small counts and must appear in full.
TEST(Driver, StatisticsLines) {
  EXPECT_EQ(statistics(0, 0), textLines("    Packets:    12  Messages: 34567\n"));
  EXPECT_EQ(
      statistics(2, 0),
      textLines("    Packets:    12  Messages: 34567\n    New areas:   2  Kill areas:   0\n"));
  EXPECT_EQ(
      statistics(0, 1000),
      textLines("    Packets:    12  Messages: 34567\n    New areas:   0  Kill areas: 1000\n"));
  RunState noLog;
  writeStatistics(noLog);  // nothing to write to, nothing happens
}

}  // namespace
}  // namespace linktrail

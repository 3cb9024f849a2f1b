// The driver's own reports: a lock that was not obtained, the library's
// failures that end a run, and the statistics lines of the log.
#include "app/driver.h"

#include <gtest/gtest.h>

#include <new>
#include <string>

#include "lib/mutex_sem.h"
#include "lib/ox_except.h"
#include "support/run_fixture.h"

namespace linktrail {
namespace {

using test::RunFixture;
using test::textLines;

// An owned lock and one whose owner died both let the run go on without a message; a timeout or a
// failure stops it with exactly one. The lock kind changes only the failure text, while the
// timeout text differs just in the name.
TEST(Driver, LockResults) {
  const std::string name = singleInstanceMutexName();
  const std::string data = "data/LinktrailData.lock";
  const struct {
    LockKind kind;
    std::string lock;
    LockRequest result;
    bool goesOn;
    std::string message;
  } rows[] = {
      {LockKind::kSingleInstance, name, LockRequest::kOwned, true, ""},
      {LockKind::kSingleInstance, name, LockRequest::kOwnerDied, true, ""},  // the lock is ours
      {LockKind::kSingleInstance, name, LockRequest::kTimedOut, false,
       "Linktrail: another run still holds the lock \"" + name +
           "\" after 10 seconds; nothing was done\n"},
      {LockKind::kSingleInstance, name, LockRequest::kFailed, false,
       "Linktrail: cannot use the single-instance lock \"" + name +
           "\" (system error 13); nothing was done\n"},
      {LockKind::kDataDir, data, LockRequest::kOwned, true, ""},
      {LockKind::kDataDir, data, LockRequest::kTimedOut, false,
       "Linktrail: another run still holds the lock \"" + data +
           "\" after 10 seconds; nothing was done\n"},
      {LockKind::kDataDir, data, LockRequest::kFailed, false,
       "Linktrail: cannot use the lock \"" + data +
           "\" of the data directory (system error 13); nothing was done\n"},
  };
  for (const auto& row : rows) {
    // A new fixture for each row keeps errors() down to that row's message.
    RunFixture f;
    const std::string shown = row.lock + " " + std::to_string(static_cast<int>(row.result));
    // Every row passes system error 13, yet only the kFailed rows expect it in the text, so a
    // timeout that printed it would be caught.
    EXPECT_EQ(lockObtained(f.run, row.lock, row.kind, row.result, 13), row.goesOn) << shown;
    EXPECT_EQ(f.errors(), row.message) << shown;
  }
}

TEST(Driver, LibraryFailuresEndTheRunWithStatusThree) {
  RunFixture f;
  // The log has to be open before the guard runs, as the test expects the failure in both places:
  // on the error stream after the program's name, and in the log after an exclamation mark.
  f.openLog();
  const int status = guardInternalFailures(f.run, []() -> int { throw oxExcStr(noMemory); });
  EXPECT_EQ(status, 3);
  EXPECT_EQ(f.errors(), "Linktrail: internal failure: oxExcStr: Not enough memory\n");
  EXPECT_FALSE(f.run.logFile);  // closed before the lock is let go
  EXPECT_EQ(f.log(), textLines("! Internal failure: oxExcStr: Not enough memory\n"));
}

// Memory exhaustion has a fixed text of its own. The last check shows that a callback that does
// not throw gets its own status back, here 1 and not 3.
TEST(Driver, ExhaustedMemoryEndsTheRunWithStatusThree) {
  RunFixture f;
  EXPECT_EQ(guardInternalFailures(f.run, []() -> int { throw std::bad_alloc(); }), 3);
  EXPECT_EQ(f.errors(), "Linktrail: internal failure: out of memory\n");
  EXPECT_EQ(guardInternalFailures(f.run, [] { return 1; }), 1);
}

// Returns the log text for fixed packet and message counts, so only the two area counts vary
// between calls.
std::string statistics(int32_t newAreas, int32_t killAreas) {
  RunFixture f;
  f.openLog();
  f.run.packetCount = 12;
  f.run.messageCount = 34567;
  f.run.newAreaCount = newAreas;
  f.run.killAreaCount = killAreas;
  writeStatistics(f.run);
  return f.log();
}

// The line of area counts appears as soon as either count is above zero, and then shows both.
// Small counts are padded to three places, while 1000 takes four and is not cut.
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

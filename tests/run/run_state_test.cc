// The run state: its initial values, the day a run started now takes, and
// this node's own address in an area.
#include "run/run_state.h"

#include <gtest/gtest.h>

#include "base/day_number.h"
#include "lib/date_time.h"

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
      {2, 2, 1}, {4, 4, 2}, {6, 6, 3}, {8, 8, 3}, {64, 8, 3},
  };
  for (const auto& c : cases) {
    const ReadAheadSettings settings = scanThreadsFor(c.processors);
    EXPECT_EQ(settings.readers, c.readers) << c.processors;
    EXPECT_EQ(settings.recorders, c.recorders) << c.processors;
    EXPECT_EQ(settings.packets, ReadAheadSettings().packets);
    EXPECT_EQ(settings.bytes, ReadAheadSettings().bytes);
  }
}

}  // namespace
}  // namespace linktrail

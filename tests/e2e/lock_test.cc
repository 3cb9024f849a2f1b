// The single-instance lock between two processes: while another process
// holds the lock of this build, a run waits ten seconds, then gives up
// without touching a file; once the lock is free, runs go on as usual.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "e2e.h"

namespace linktrail::e2e {
namespace {

std::string lockName() {
  return build() == "os2" ? "\\sem32\\LinktrailAlreadyRunned" : "LinktrailAlreadyRunned";
}

bool waitFor(const Scratch& s, const std::string& name) {
  for (int i = 0; i < 12000 && !s.exists(name); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return s.exists(name);
}

TEST(Lock, RunGivesUpWhileAnotherProcessHoldsTheLock) {
  // A process that holds a named mutex of this build: the build's platform
  // test program in its helper role (see tests/platform).
  const char* holder = std::getenv("LINKTRAIL_LOCK_HOLDER");
  if (holder == nullptr || *holder == '\0')
    GTEST_SKIP() << "the POSIX lock is the machine's own; its tests hold it only in tests/platform";
  Scratch s;
  s.write("t.cfg", "Log run.log\n");
  const int other = s.start({holder, "--helper", "hold", lockName(), "."});
  ASSERT_GT(other, 0);
  ASSERT_TRUE(waitFor(s, "held"));
  ASSERT_EQ(s.read("held"), "0");

  const RunResult refused = s.run({"-c", "t.cfg"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, lines("Linktrail: another run still holds the lock \"" + lockName() +
                               "\" after 10 seconds; nothing was done\n"));
  EXPECT_EQ(s.list(""), (std::vector<std::string>{"held", "t.cfg"}));

  s.write("go", "");
  EXPECT_EQ(Scratch::finish(other), 0);  // it released the lock
  const RunResult after = s.run({"-n", "-c", "t.cfg"});
  EXPECT_EQ(after.status, 0);
  EXPECT_EQ(maskDates(s.read("run.log")), runLog());
}

}  // namespace
}  // namespace linktrail::e2e

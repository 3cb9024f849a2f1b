// The single-instance lock between two processes: while another process
// holds the lock of this build, a run waits ten seconds, then gives up
// without touching a file; once the lock is free, runs go on as usual. On
// POSIX the lock is a file beside the configuration file, and one planted
// there by somebody else stops the run with a message, never silently and
// never writing through it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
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

TEST(Lock, PlantedLockFileStopsThePosixRunLoudly) {
  if (build() != "posix") GTEST_SKIP() << "the Win32 and OS/2 locks are named mutexes";
  const struct {
    const char* what;
    int (*plant)(const Scratch&);
    int error;
  } rows[] = {
      {"symbolic link to another file",
       [](const Scratch& s) {
         return ::symlink(s.path("secret").c_str(), s.path("LinktrailAlreadyRunned.lock").c_str());
       },
       40},  // ELOOP
      {"another user's file",
       [](const Scratch& s) {
         s.write("LinktrailAlreadyRunned.lock", "");
         return ::chown(s.path("LinktrailAlreadyRunned.lock").c_str(), 65534, 65534);
       },
       1},  // EPERM
  };
  for (const auto& row : rows) {
    if (row.error == 1 && ::geteuid() != 0) continue;  // only root can give a file away
    Scratch s;
    s.write("t.cfg", "Log run.log\n");
    s.write("secret", "kept\n");
    ::chmod(s.path("secret").c_str(), 0600);
    ASSERT_EQ(row.plant(s), 0) << row.what;
    const RunResult r = s.run({"-n", "-c", "t.cfg"});
    EXPECT_EQ(r.status, 2) << row.what;
    EXPECT_EQ(r.out, "") << row.what;
    EXPECT_EQ(r.err,
              "Linktrail: cannot use the single-instance lock \"LinktrailAlreadyRunned.lock\" "
              "(system error " +
                  std::to_string(row.error) + "); nothing was done\n")
        << row.what;
    EXPECT_EQ(s.read("secret"), "kept\n") << row.what;
    EXPECT_EQ(s.list(""),
              (std::vector<std::string>{"LinktrailAlreadyRunned.lock", "secret", "t.cfg"}))
        << row.what;
  }
}

}  // namespace
}  // namespace linktrail::e2e

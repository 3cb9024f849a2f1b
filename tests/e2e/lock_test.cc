// The locks between two processes: while another process holds the
// single-instance lock of this build, or the lock file of the data
// directory, a run waits ten seconds, then gives up without touching a file;
// once the lock is free, runs go on as usual. On POSIX the single-instance
// lock is a file beside the configuration file, and one planted there by
// somebody else stops the run with a message, never silently and never
// writing through it; the lock file of the data directory is never written
// through a link on any build. A run that only shows views on the console
// takes no lock where readers are in nobody's way (POSIX).
#include <gtest/gtest.h>
#include <pwd.h>

#include <sys/stat.h>
#include <unistd.h>
#include <chrono>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "e2e.h"
#include "support/expected_files.h"
#include "support/packet_builder.h"

namespace linktrail::e2e {
namespace {

namespace fs = std::filesystem;

std::string lockName() {
  return build() == "os2" ? "\\sem32\\LinktrailAlreadyRunned" : "LinktrailAlreadyRunned";
}

bool waitFor(const Scratch& s, const std::string& name) {
  for (int i = 0; i < 12000 && !s.exists(name); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return s.exists(name);
}

// The build's platform test program, which holds a lock in its helper role
// (see tests/platform).
const char* holder() {
  const char* program = std::getenv("LINKTRAIL_LOCK_HOLDER");
  return program != nullptr && *program != '\0' ? program : nullptr;
}

// Another process holding a lock until `go` appears in `signals` (a
// directory of the scratch, made here): the single-instance lock of a
// configuration file in the scratch directory, or the lock file `file`.
class HeldLock {
 public:
  HeldLock(const Scratch& s, const std::string& signals, const std::string& file = "")
      : s_(s), signals_(signals) {
    s.makeDir(signals);
    std::vector<std::string> command{holder(), "--helper"};
    if (!file.empty())
      command.insert(command.end(), {"hold-file", file, signals});
    else if (build() == "posix")
      command.insert(command.end(), {"hold-file", "LinktrailAlreadyRunned.lock", signals});
    else
      command.insert(command.end(), {"hold", lockName(), signals});
    process_ = s.start(command);
  }
  ~HeldLock() { release(); }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;

  // Whether the other process holds the lock now.
  bool held() const {
    return process_ > 0 && waitFor(s_, signals_ + "/held") && s_.read(signals_ + "/held") == "0";
  }
  // Lets the lock go; the other process's exit status.
  int release() {
    if (process_ <= 0) return -1;
    s_.write(signals_ + "/go", "");
    const int status = Scratch::finish(process_);
    process_ = 0;
    return status;
  }

 private:
  const Scratch& s_;
  std::string signals_;
  int process_ = 0;
};

TEST(Lock, RunGivesUpWhileAnotherProcessHoldsTheLock) {
  if (holder() == nullptr) GTEST_SKIP() << "no program to hold the lock";
  Scratch s;
  s.write("t.cfg", "Log run.log\n");
  HeldLock other(s, "sig");
  ASSERT_TRUE(other.held());

  const RunResult refused = s.run({"-c", "t.cfg"});
  const std::string shownLock = build() == "posix" ? "LinktrailAlreadyRunned.lock" : lockName();
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, lines("Linktrail: another run still holds the lock \"" + shownLock +
                               "\" after 10 seconds; nothing was done\n"));
  EXPECT_EQ(s.list(""), besideLockFile({"sig", "t.cfg"}));

  EXPECT_EQ(other.release(), 0);  // it released the lock
  const RunResult after = s.run({"-n", "-c", "t.cfg"});
  EXPECT_EQ(after.status, 0);
  EXPECT_EQ(maskDates(s.read("run.log")), runLog());
}

// Two configuration files in two directories on one DataDir and PktPath:
// the run of the second waits for the run of the first to let go of the
// data directory's lock, and touches nothing meanwhile.
TEST(Lock, RunsOfTwoConfigurationsOnOneDataDirTakeTurns) {
  if (holder() == nullptr) GTEST_SKIP() << "no program to hold the lock";
  Scratch s;
  const std::string config = "PktPath in\nDataDir data\nLog two/run.log\nAddress 5020/1\n";
  s.makeDir("one");
  s.makeDir("two");
  s.makeDir("in");
  s.makeDir("data");
  s.write("one/t.cfg", "PktPath in\nDataDir data\nLog one/run.log\nAddress 5020/1\n");
  s.write("two/t.cfg", config);
  s.write("in/a.pkt", test::packet({test::echoMessage("R50.SYSOP", {"5020/2"})}));
  // The lock as the run of one/t.cfg holds it.
  HeldLock first(s, "sig", "data\\LinktrailData.lock");
  ASSERT_TRUE(first.held());

  const RunResult refused = s.run({"-c", "two/t.cfg"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err,
            lines("Linktrail: another run still holds the lock \"" +
                  shown("data\\LinktrailData.lock") + "\" after 10 seconds; nothing was done\n"));
  EXPECT_EQ(s.list("data"), besideDataLock({}));
  EXPECT_EQ(s.list("in"), std::vector<std::string>{"a.pkt"});
  EXPECT_EQ(s.list("two"), besideLockFile({"t.cfg"}));
  EXPECT_EQ(s.read("two/t.cfg"), config);

  EXPECT_EQ(first.release(), 0);
  const RunResult after = s.run({"-c", "two/t.cfg"});
  EXPECT_EQ(after.status, 0);
  EXPECT_EQ(after.err, "");
  EXPECT_EQ(s.list("data"), besideDataLock({"R50.SYSOP.ptb"}));
}

// The two locks are never one file, so runs whose configuration and data
// directories cross (one's DataDir holds the other's configuration) never
// wait for each other.
TEST(Lock, CrossedDirectoriesNeverWaitForEachOther) {
  if (holder() == nullptr || build() != "posix")
    GTEST_SKIP() << "the single-instance lock of Win32 and OS/2 is the machine's";
  Scratch s;
  s.makeDir("x");
  s.makeDir("y");
  s.write("x/t.cfg", "DataDir y\nLog x/run.log\n");
  s.write("y/t.cfg", "DataDir x\nLog y/run.log\n");
  // A run of x/t.cfg holds its single-instance lock.
  HeldLock first(s, "sig", "x\\LinktrailAlreadyRunned.lock");
  ASSERT_TRUE(first.held());
  const RunResult r = s.run({"-n", "-l", "-c", "y/t.cfg"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(s.list("x"), besideDataLock({"LinktrailAlreadyRunned.lock", "t.cfg"}));
}

// A run that shows routes on the console and writes nothing else reads bases
// that the runs which write replace whole by rename: on POSIX it goes on
// while other runs hold both locks. On Win32 and OS/2 a file open for reading
// cannot be replaced, so there it waits as every run does.
TEST(Lock, ViewsOnTheConsoleTakeNoLockWhereReadersAreInNobodysWay) {
  if (holder() == nullptr) GTEST_SKIP() << "no program to hold the lock";
  Scratch s;
  s.makeDir("data");
  s.write("t.cfg", "DataDir data\nLog run.log\nAddress 5020/1\nArea R50.SYSOP 30\n");
  s.write("data/R50.SYSOP.ptb", test::base({{5020, 1, 5020, 2, today()}}));
  HeldLock single(s, "sig1");
  HeldLock data(s, "sig2", "data\\LinktrailData.lock");
  ASSERT_TRUE(single.held());
  ASSERT_TRUE(data.held());
  const std::string waited =
      "Linktrail: another run still holds the lock \"" +
      std::string(build() == "posix" ? "LinktrailAlreadyRunned.lock" : lockName()) +
      "\" after 10 seconds; nothing was done\n";
  const struct {
    std::vector<std::string> args;
    bool lockless;  // on POSIX
    std::string out;
  } rows[] = {
      {{"-n", "-r", "-c", "t.cfg"}, true, "Route health of 1 area: nothing found\n"},
      {{"-n", "-a", "-s", "*", "-c", "t.cfg"},
       true,
       "Routes of R50.SYSOP:\n+---5020/1\n    +---5020/2  today\nHealth: nothing found\n"},
      // The view files are written: the run waits.
      {{"-n", "-r", "-g", "*", "-c", "t.cfg"}, false, ""},
  };
  std::string log;
  for (const auto& row : rows) {
    const std::string what = row.args[1] + " " + row.args[2] + " " + row.args[3];
    if (build() != "posix" && &row != &rows[0]) continue;  // one wait is enough there
    const bool lockless = row.lockless && build() == "posix";
    const RunResult r = s.run(row.args);
    EXPECT_EQ(r.status, lockless ? 0 : 2) << what;
    EXPECT_EQ(r.err, lockless ? "" : lines(waited)) << what;
    EXPECT_EQ(r.out, lockless ? lines(row.out) : "") << what;
    if (lockless) log += runLog();
    EXPECT_EQ(maskDates(s.read("run.log")), log) << what;
  }
  EXPECT_EQ(s.list("data"), besideDataLock({"R50.SYSOP.ptb"}));
}

// The data directory's lock file is only ever opened, never written, and
// nothing is ever made through a link planted under its name. POSIX and the
// OS/2 system refuse to open a link: the run stops with status 2 and the
// system's reason. Win32 under Wine follows a link to a file: that file is
// locked and left as it was, and the run goes on.
TEST(Lock, APlantedDataLockFileIsNeverWrittenThrough) {
  const std::string b = build();
  const int loop = b == "posix" ? 40 : 5;  // ELOOP; OS/2: ERROR_ACCESS_DENIED
  const struct {
    const char* what;
    const char* target;
    int status;
    int error;
  } rows[] = {
      {"a link to another file", "secret", b == "win32" ? 0 : 2, loop},
      {"a dangling link", "nowhere", 2, b == "win32" ? 2 : loop},  // ERROR_FILE_NOT_FOUND
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    Scratch s;
    s.makeDir("data");
    s.write("t.cfg", "DataDir data\nLog run.log\n");
    s.write("secret", "kept\n");
    ASSERT_EQ(::symlink(s.path(row.target).c_str(), s.path("data/LinktrailData.lock").c_str()), 0);
    const RunResult r = s.run({"-n", "-l", "-c", "t.cfg"});
    EXPECT_EQ(r.status, row.status);
    if (row.status == 2) {
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err,
                lines("Linktrail: cannot use the lock \"" + shown("data\\LinktrailData.lock") +
                      "\" of the data directory (system error " + std::to_string(row.error) +
                      "); nothing was done\n"));
      EXPECT_FALSE(s.exists("run.log"));
    } else {
      EXPECT_EQ(r.out, lines("Clean ptb files: \n"));
      EXPECT_EQ(r.err, "");
    }
    EXPECT_TRUE(fs::is_symlink(s.path("data/LinktrailData.lock")));
    EXPECT_EQ(s.read("secret"), "kept\n");
    EXPECT_FALSE(s.exists("nowhere"));
  }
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
    // Another user's lock file is named with its owner and what to do.
    const std::string owner = row.error == 1 ? ::getpwuid(65534)->pw_name : "";
    EXPECT_EQ(r.err, row.error == 1
                         ? "Linktrail: cannot use the lock \"LinktrailAlreadyRunned.lock\": it "
                           "belongs to the user " +
                               owner +
                               ", not to the user running the program; run the program as " +
                               owner + "; nothing was done\n"
                         : "Linktrail: cannot use the single-instance lock "
                           "\"LinktrailAlreadyRunned.lock\" (system error " +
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

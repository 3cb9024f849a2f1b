// The single-instance lock on POSIX: a named lock that every process of the
// machine shares, a timed wait, copies that share one lock, and an owner that
// ended without releasing, whose lock the next request takes over at once.
#include "lib/mutex_sem.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

namespace linktrail {
namespace {

// A name of this test process alone, and its lock file removed afterwards.
class LockName {
 public:
  LockName() : name_("LinktrailTest" + std::to_string(::getpid())) {}
  ~LockName() { std::filesystem::remove("/tmp/" + name_ + ".lock"); }
  LockName(const LockName&) = delete;
  LockName& operator=(const LockName&) = delete;
  const char* get() const { return name_.c_str(); }

 private:
  std::string name_;
};

TEST(PosixMutexSem, SecondOpenerTimesOutUntilTheOwnerReleases) {
  LockName name;
  MutexSem first(name.get(), false, true);
  MutexSem second(name.get(), false, true);
  EXPECT_EQ(first.request(0), 0);
  EXPECT_EQ(first.error(), 0);
  EXPECT_EQ(second.request(50), 1);
  EXPECT_EQ(second.release(), 1);  // not the owner
  EXPECT_EQ(first.release(), 0);
  EXPECT_EQ(second.request(50), 0);
  EXPECT_EQ(first.request(0), 1);
}

TEST(PosixMutexSem, AcquireOnConstructionOwnsIt) {
  LockName name;
  MutexSem owner(name.get(), true, true);
  MutexSem other(name.get(), false, true);
  EXPECT_EQ(other.request(0), 1);
  EXPECT_EQ(owner.request(0), 0);  // already its own: not taken over from a dead owner
}

TEST(PosixMutexSem, BackslashesAndSlashesNameTheSameLock) {
  const std::string base = "sem32" + std::to_string(::getpid());
  MutexSem dos(("\\" + base + "\\Lock").c_str(), false, true);
  MutexSem unix(("/" + base + "/Lock").c_str(), false, true);
  EXPECT_EQ(dos.request(0), 0);
  EXPECT_EQ(unix.request(0), 1);
  EXPECT_EQ(dos.release(), 0);
  std::filesystem::remove("/tmp/_" + base + "_Lock.lock");
}

TEST(PosixMutexSem, TheLastCopyReleases) {
  LockName name;
  MutexSem probe(name.get(), false, true);
  {
    auto* owner = new MutexSem(name.get(), false, true);
    ASSERT_EQ(owner->request(0), 0);
    MutexSem copy(*owner);
    delete owner;
    EXPECT_EQ(probe.request(0), 1);  // the copy still holds it
    MutexSem assigned(probe);
    assigned = copy;
    EXPECT_EQ(probe.request(0), 1);
  }
  EXPECT_EQ(probe.request(0), 0);
}

TEST(PosixMutexSem, OwnerThatEndedWithoutReleasingIsTakenOverAtOnce) {
  LockName name;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    MutexSem owner(name.get(), false, true);
    ::_exit(owner.request(0) == 0 ? 0 : 1);  // ends holding it, no destructor runs
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  MutexSem next(name.get(), false, true);
  EXPECT_EQ(next.request(10000), 2);
  EXPECT_EQ(next.release(), 0);
  EXPECT_EQ(next.request(0), 0);  // released properly this time
}

TEST(PosixMutexSem, LockThatCannotBeOpenedAnswersWithoutTheSystem) {
  const std::string tooLong(300, 'x');  // longer than a file name may be
  MutexSem lock(tooLong.c_str(), false, true);
  EXPECT_EQ(lock.error(), ENAMETOOLONG);
  EXPECT_EQ(lock.request(0), -1);
  EXPECT_EQ(lock.release(), 1);
  MutexSem copy(lock);
  EXPECT_EQ(copy.request(0), -1);
}

}  // namespace
}  // namespace linktrail

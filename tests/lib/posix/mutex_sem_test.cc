// The mutex on POSIX: a named lock that every process of the machine shares,
// a timed wait, copies that share one lock, and an owner that ended without
// releasing, whose lock the next request takes over at once; the program's
// single-instance lock beside the configuration file, which no other user
// can hold and no planted file can turn into something else.
#include "lib/mutex_sem.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

#include "support/temp_dir.h"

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
  EXPECT_EQ(first.request(0), LockRequest::kOwned);
  EXPECT_EQ(first.error(), 0);
  EXPECT_EQ(second.request(50), LockRequest::kTimedOut);
  EXPECT_EQ(second.release(), SemChange::kFailed);  // not the owner
  EXPECT_EQ(first.release(), SemChange::kDone);
  EXPECT_EQ(second.request(50), LockRequest::kOwned);
  EXPECT_EQ(first.request(0), LockRequest::kTimedOut);
}

TEST(PosixMutexSem, AcquireOnConstructionOwnsIt) {
  LockName name;
  MutexSem owner(name.get(), true, true);
  MutexSem other(name.get(), false, true);
  EXPECT_EQ(other.request(0), LockRequest::kTimedOut);
  EXPECT_EQ(owner.request(0),
            LockRequest::kOwned);  // already its own: not taken over from a dead owner
}

TEST(PosixMutexSem, BackslashesAndSlashesNameTheSameLock) {
  const std::string base = "sem32" + std::to_string(::getpid());
  MutexSem dos(("\\" + base + "\\Lock").c_str(), false, true);
  MutexSem unix(("/" + base + "/Lock").c_str(), false, true);
  EXPECT_EQ(dos.request(0), LockRequest::kOwned);
  EXPECT_EQ(unix.request(0), LockRequest::kTimedOut);
  EXPECT_EQ(dos.release(), SemChange::kDone);
  std::filesystem::remove("/tmp/_" + base + "_Lock.lock");
}

TEST(PosixMutexSem, TheLastCopyReleases) {
  LockName name;
  MutexSem probe(name.get(), false, true);
  {
    auto* owner = new MutexSem(name.get(), false, true);
    ASSERT_EQ(owner->request(0), LockRequest::kOwned);
    MutexSem copy(*owner);
    delete owner;
    EXPECT_EQ(probe.request(0), LockRequest::kTimedOut);  // the copy still holds it
    MutexSem assigned(probe);
    assigned = copy;
    EXPECT_EQ(probe.request(0), LockRequest::kTimedOut);
  }
  EXPECT_EQ(probe.request(0), LockRequest::kOwned);
}

TEST(PosixMutexSem, OwnerThatEndedWithoutReleasingIsTakenOverAtOnce) {
  LockName name;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    MutexSem owner(name.get(), false, true);
    ::_exit(owner.request(0) == LockRequest::kOwned ? 0
                                                    : 1);  // ends holding it, no destructor runs
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  MutexSem next(name.get(), false, true);
  EXPECT_EQ(next.request(10000), LockRequest::kOwnerDied);
  EXPECT_EQ(next.release(), SemChange::kDone);
  EXPECT_EQ(next.request(0), LockRequest::kOwned);  // released properly this time
}

TEST(PosixMutexSem, LockThatCannotBeOpenedAnswersWithoutTheSystem) {
  const std::string tooLong(300, 'x');  // longer than a file name may be
  MutexSem lock(tooLong.c_str(), false, true);
  EXPECT_EQ(lock.error(), ENAMETOOLONG);
  EXPECT_EQ(lock.request(0), LockRequest::kFailed);
  EXPECT_EQ(lock.release(), SemChange::kFailed);
  MutexSem copy(lock);
  EXPECT_EQ(copy.request(0), LockRequest::kFailed);
}

using test::TempDir;

mode_t modeOf(const std::filesystem::path& file) {
  struct stat st {};
  return ::stat(file.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(PosixSingleInstanceLock, FileBesideTheConfigurationOfThisUserAlone) {
  TempDir node;
  TempDir other;
  const mode_t umask = ::umask(0);  // the mode must not rest on the caller's umask
  MutexSem first = singleInstanceLock(node.name("node.cfg"));
  ::umask(umask);
  EXPECT_EQ(singleInstanceLockDisplayName(node.name("node.cfg")),
            node.path("LinktrailAlreadyRunned.lock").string());
  EXPECT_EQ(modeOf(node.path("LinktrailAlreadyRunned.lock")), 0600u);
  ASSERT_EQ(first.request(0), LockRequest::kOwned);
  // Another configuration of the same directory is the same node.
  MutexSem second = singleInstanceLock(node.name("other.cfg"));
  EXPECT_EQ(second.request(50), LockRequest::kTimedOut);
  MutexSem elsewhere = singleInstanceLock(other.name("node.cfg"));
  EXPECT_EQ(elsewhere.request(0), LockRequest::kOwned);
  EXPECT_EQ(first.release(), SemChange::kDone);
  EXPECT_EQ(second.request(0), LockRequest::kOwned);
}

TEST(PosixSingleInstanceLock, LockFileOpenToOthersIsNarrowed) {
  TempDir node;
  node.write("LinktrailAlreadyRunned.lock", "");
  ::chmod(node.path("LinktrailAlreadyRunned.lock").c_str(), 0666);
  MutexSem lock = singleInstanceLock(node.name("node.cfg"));
  EXPECT_EQ(lock.request(0), LockRequest::kOwned);
  EXPECT_EQ(modeOf(node.path("LinktrailAlreadyRunned.lock")), 0600u);
}

TEST(PosixSingleInstanceLock, PlantedLockFilesAreRefusedUntouched) {
  const std::filesystem::path lockFile = "LinktrailAlreadyRunned.lock";
  const struct {
    const char* what;
    std::function<void(const TempDir&)> plant;
    int error;
  } rows[] = {
      {"symbolic link",
       [&](const TempDir& dir) {
         dir.write("target", "kept\n");
         ::chmod(dir.path("target").c_str(), 0600);
         std::filesystem::create_symlink(dir.path("target"), dir.path(lockFile));
       },
       ELOOP},
      {"dangling symbolic link",
       [&](const TempDir& dir) {
         std::filesystem::create_symlink(dir.path("target"), dir.path(lockFile));
       },
       ELOOP},
      {"another user's file",
       [&](const TempDir& dir) {
         dir.write(lockFile, "");
         ::chmod(dir.path(lockFile).c_str(), 0666);
         ASSERT_EQ(::chown(dir.path(lockFile).c_str(), 65534, 65534), 0) << "needs root";
       },
       EPERM},
      {"FIFO", [&](const TempDir& dir) { ::mkfifo(dir.path(lockFile).c_str(), 0600); }, EINVAL},
      {"directory",
       [&](const TempDir& dir) { std::filesystem::create_directory(dir.path(lockFile)); }, EISDIR},
  };
  for (const auto& row : rows) {
    if (::geteuid() != 0 && row.error == EPERM) continue;  // only root can give a file away
    TempDir node;
    row.plant(node);
    MutexSem lock = singleInstanceLock(node.name("node.cfg"));
    EXPECT_EQ(lock.error(), row.error) << row.what;
    EXPECT_EQ(lock.request(0), LockRequest::kFailed) << row.what;
    if (std::filesystem::exists(node.path("target"))) {
      EXPECT_EQ(node.read("target"), "kept\n") << row.what;
      EXPECT_EQ(modeOf(node.path("target")), 0600u) << row.what;
    } else {
      EXPECT_FALSE(std::filesystem::exists(node.path("target"))) << row.what;
    }
  }
}

}  // namespace
}  // namespace linktrail

// The lock file of a shared directory between two processes (time-out,
// release, an owner that ended), between two handles of one process, the
// file it leaves, and the names that cannot be a lock file.
#include "lib/file_lock.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform/fixture.h"
#include "platform/host.h"
#include "platform/signal_file.h"

namespace linktrail::platform {
namespace {

namespace fs = std::filesystem;

using FileLockTest = PlatformTest;

TEST_F(FileLockTest, HeldByAnotherProcessTimesOutUntilReleased) {
  const std::string name = scratch.name("data.lock");
  Helper other({"hold-file", name, native()});
  ASSERT_TRUE(other.started());
  ASSERT_TRUE(waitFor(native("held")));
  ASSERT_EQ(contents(native("held")), "0");

  FileLock lock(name);  // opening does not wait
  EXPECT_EQ(lock.request(0), LockRequest::kTimedOut);
  EXPECT_EQ(lock.request(100), LockRequest::kTimedOut);

  signal(native("go"), "");
  EXPECT_EQ(lock.request(60000), LockRequest::kOwned);
  EXPECT_EQ(lock.error(), 0);
  EXPECT_EQ(other.wait(), 0);
}

TEST_F(FileLockTest, AnOwnerThatEndedLeavesTheLockFree) {
  const std::string name = scratch.name("data.lock");
  Helper other({"die-file", name, native()});
  ASSERT_TRUE(other.started());
  EXPECT_EQ(other.wait(), 0);  // it had the lock and ended
  ASSERT_EQ(contents(native("held")), "0");
  FileLock lock(name);
  EXPECT_EQ(lock.request(0), LockRequest::kOwned);
}

// The lock belongs to one opening of the file: a second one, in the same
// process too, waits for the first to go. The file stays, empty.
TEST_F(FileLockTest, TwoOpeningsOfOneProcessExcludeEachOther) {
  const std::string name = scratch.name("data.lock");
  auto first = std::make_unique<FileLock>(name);
  FileLock second(name);
  EXPECT_EQ(first->request(0), LockRequest::kOwned);
  EXPECT_EQ(second.request(50), LockRequest::kTimedOut);
  first.reset();
  EXPECT_EQ(second.request(0), LockRequest::kOwned);
  EXPECT_TRUE(fs::is_regular_file(native("data.lock")));
  EXPECT_EQ(fs::file_size(native("data.lock")), 0U);
}

// What the lock file cannot be: every request fails at once, with the
// system's reason, and nothing is made in its place.
TEST_F(FileLockTest, NamesThatCannotBeTheLockFail) {
  const std::string b = build();
  fs::create_directory(native("dir.lock"));
  struct Row {
    const char* what;
    std::string name;
    int32_t error;  // per build
  };
  std::vector<Row> rows = {
      {"a directory that does not exist", scratch.name("missing\\data.lock"),
       b == "posix" ? ENOENT : 3},  // ERROR_PATH_NOT_FOUND
      {"a directory of the name", scratch.name("dir.lock"),
       b == "posix" ? EISDIR : 5},  // ERROR_ACCESS_DENIED
  };
#if !defined(_WIN32)
  // Links are planted from the host; under Wine the end-to-end tests do it.
  scratch.write("victim", "kept\n");
  fs::create_symlink(native("victim"), native("link.lock"));
  fs::create_symlink(native("nowhere"), native("dangling.lock"));
  ASSERT_EQ(::mkfifo(native("fifo.lock").c_str(), 0600), 0);
  rows.push_back({"a link to a file", scratch.name("link.lock"), b == "posix" ? ELOOP : 5});
  rows.push_back({"a dangling link", scratch.name("dangling.lock"), b == "posix" ? ELOOP : 5});
  rows.push_back({"a FIFO", scratch.name("fifo.lock"), b == "posix" ? EINVAL : 5});
  if (b == "posix" && ::geteuid() == 0) {
    scratch.write("other.lock", "");
    ASSERT_EQ(::chown(native("other.lock").c_str(), 65534, 65534), 0);
    rows.push_back({"another user's file", scratch.name("other.lock"), EPERM});
  }
#endif
  for (const Row& row : rows) {
    FileLock lock(row.name);
    EXPECT_EQ(lock.error(), row.error) << row.what;
    EXPECT_EQ(lock.request(10000), LockRequest::kFailed) << row.what;
    EXPECT_EQ(lock.error(), row.error) << row.what;
  }
  EXPECT_TRUE(fs::is_directory(native("dir.lock")));
#if !defined(_WIN32)
  EXPECT_EQ(scratch.read("victim"), "kept\n");
  EXPECT_FALSE(fs::exists(native("nowhere")));
#endif
}

#if !defined(_WIN32)
// The lock file is this user's alone on POSIX: a wider mode is narrowed.
TEST_F(FileLockTest, ThePosixLockFileIsOpenToItsOwnerOnly) {
  if (std::string(build()) != "posix") GTEST_SKIP() << "OS/2 files have no owner";
  scratch.write("data.lock", "");
  ASSERT_EQ(::chmod(native("data.lock").c_str(), 0666), 0);
  FileLock lock(scratch.name("data.lock"));
  EXPECT_EQ(lock.request(0), LockRequest::kOwned);
  struct stat st {};
  ASSERT_EQ(::stat(native("data.lock").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600U);
}
#endif

}  // namespace
}  // namespace linktrail::platform

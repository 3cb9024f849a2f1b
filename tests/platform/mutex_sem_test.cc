// The named mutex between two processes (time-out, release, an owner that
// ended without releasing, the last copy that does not own it), copies and
// assignment, and a mutex that cannot be had.
#include "lib/mutex_sem.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/fixture.h"
#include "platform/host.h"
#include "platform/signal_file.h"

namespace linktrail::platform {
namespace {

using MutexSemTest = PlatformTest;

// The system's result codes that the builds specify for errorNo.
int32_t timeoutCode() {
  const std::string b = build();
  return b == "win32" ? 0x102 : b == "os2" ? 640 : -1;
}
int32_t ownerDiedCode() {
  const std::string b = build();
  return b == "win32" ? 0x80 : b == "os2" ? 105 : -1;
}

TEST_F(MutexSemTest, HeldByAnotherProcessTimesOutUntilReleased) {
  const std::string lock = semaphore("lock");
  Helper other({"hold", lock, native()});
  ASSERT_TRUE(other.started());
  ASSERT_TRUE(waitFor(native("held")));
  ASSERT_EQ(contents(native("held")), "0");

  MutexSem mutex(lock.c_str(), false, true);  // opening does not wait
  EXPECT_EQ(mutex.request(0), LockRequest::kTimedOut);
  EXPECT_EQ(mutex.request(100), LockRequest::kTimedOut);
  if (timeoutCode() != -1) {
    EXPECT_EQ(mutex.error(), timeoutCode());
  }
  EXPECT_EQ(mutex.release(), SemChange::kFailed);  // not the owner

  signal(native("go"), "");
  EXPECT_EQ(mutex.request(60000), LockRequest::kOwned);
  EXPECT_EQ(other.wait(), 0);  // the other process's release succeeded
  EXPECT_EQ(mutex.release(), SemChange::kDone);
  EXPECT_EQ(mutex.release(), SemChange::kFailed);
}

TEST_F(MutexSemTest, OwnerThatEndedWithoutReleasingHandsOverWithTwo) {
  const std::string lock = semaphore("lock");
  MutexSem mutex(lock.c_str(), false, true);
  Helper other({"die", lock, native()});
  ASSERT_TRUE(other.started());
  EXPECT_EQ(other.wait(), 0);  // it had the mutex and ended
  ASSERT_EQ(contents(native("held")), "0");

  EXPECT_EQ(mutex.request(10000), LockRequest::kOwnerDied);
  if (ownerDiedCode() != -1) {
    EXPECT_EQ(mutex.error(), ownerDiedCode());
  }
  EXPECT_EQ(mutex.release(), SemChange::kDone);
  EXPECT_EQ(mutex.request(0), LockRequest::kOwned);  // an ordinary mutex again
  EXPECT_EQ(mutex.release(), SemChange::kDone);
}

TEST_F(MutexSemTest, LastCopyThatDoesNotOwnStillLetsGo) {
  const std::string lock = semaphore("lock");
  const std::string spare = semaphore("spare");
  Helper other({"hold", lock, native()});
  ASSERT_TRUE(other.started());
  ASSERT_TRUE(waitFor(native("held")));
  {
    MutexSem first(lock.c_str(), false, true);
    MutexSem second(first);
    MutexSem third(spare.c_str(), false, true);
    third = second;
    EXPECT_EQ(third.request(0), LockRequest::kTimedOut);
  }  // the last copy's release fails and is ignored; the handle is closed
  MutexSem again(lock.c_str(), false, true);
  EXPECT_EQ(again.request(0), LockRequest::kTimedOut);  // the other process still owns it
  signal(native("go"), "");
  EXPECT_EQ(other.wait(), 0);
  EXPECT_EQ(again.request(10000), LockRequest::kOwned);
  EXPECT_EQ(again.release(), SemChange::kDone);
}

TEST_F(MutexSemTest, CopiesShareTheMutexAndTheLastOneReleasesIt) {
  const std::string lock = semaphore("lock");
  MutexSem keeper(lock.c_str(), false, true);  // keeps the system's mutex alive
  {
    MutexSem owner(lock.c_str(), true, true);  // owned on return
    {
      MutexSem copy(owner);
      EXPECT_EQ(copy.release(), SemChange::kDone);
      EXPECT_EQ(copy.request(0), LockRequest::kOwned);
    }  // not the last copy: the mutex stays owned
    EXPECT_EQ(owner.release(), SemChange::kDone);
    EXPECT_EQ(owner.request(0), LockRequest::kOwned);
  }  // the last copy releases it
  Helper other({"die", lock, native()});
  ASSERT_TRUE(other.started());
  EXPECT_EQ(other.wait(), 0);
  EXPECT_EQ(contents(native("held")), "0");  // free, not abandoned
}

TEST_F(MutexSemTest, AssignmentLetsGoOfTheOldMutexFirst) {
  const std::string lockA = semaphore("a");
  const std::string lockB = semaphore("b");
  MutexSem keeperB(lockB.c_str(), false, true);
  MutexSem a(lockA.c_str(), true, true);
  MutexSem b(lockB.c_str(), true, true);
  b = a;  // b was the last owning copy of lockB: released and closed
  {
    Helper other({"die", lockB, native()});
    ASSERT_TRUE(other.started());
    EXPECT_EQ(other.wait(), 0);
    EXPECT_EQ(contents(native("held")), "0");
  }
  EXPECT_EQ(b.release(), SemChange::kDone);  // b now stands for lockA
  EXPECT_EQ(a.release(), SemChange::kFailed);
  MutexSem& same = b;
  b = same;
  EXPECT_EQ(b.request(0), LockRequest::kOwned);
  EXPECT_EQ(a.release(), SemChange::kDone);
}

TEST_F(MutexSemTest, OpeningResultInErrorNo) {
  const std::string lock = semaphore("lock");
  MutexSem first(lock.c_str(), false, true);
  EXPECT_EQ(first.error(), 0);
  MutexSem second(lock.c_str(), false, true);
  // Win32 keeps GetLastError of the create: ERROR_ALREADY_EXISTS; OS/2 the
  // result of the open that followed the failed create.
  EXPECT_EQ(second.error(), std::string(build()) == "win32" ? 183 : 0);
  EXPECT_EQ(second.request(0), LockRequest::kOwned);
  EXPECT_EQ(second.release(), SemChange::kDone);
}

TEST_F(MutexSemTest, MutexThatCannotBeHadAnswersWithoutTheSystem) {
  const std::string lock = semaphore(std::string(300, 'N'));
  MutexSem mutex(lock.c_str(), true, true);  // acquire does not wait on nothing
  EXPECT_NE(mutex.error(), 0);
  EXPECT_EQ(mutex.request(0), LockRequest::kFailed);
  EXPECT_EQ(mutex.request(-1), LockRequest::kFailed);
  EXPECT_EQ(mutex.release(), SemChange::kFailed);
  MutexSem copy(mutex);
  EXPECT_EQ(copy.request(0), LockRequest::kFailed);
}

TEST_F(MutexSemTest, BackslashesReachTheSystemAsSlashes) {
  const std::string lock = semaphore("lock");
  std::string slashed = lock;
  for (char& c : slashed)
    if (c == '\\') c = '/';
  MutexSem mutex(lock.c_str(), true, true);
  EXPECT_EQ(lock.find('/'), std::string::npos);  // the caller's name is unchanged
  Helper other({"hold", slashed, native()});     // the same mutex by its system name
  ASSERT_TRUE(other.started());
  EXPECT_EQ(mutex.release(), SemChange::kDone);
  ASSERT_TRUE(waitFor(native("held")));
  EXPECT_EQ(contents(native("held")), "0");
  signal(native("go"), "");
  EXPECT_EQ(other.wait(), 0);
}

TEST(SingleInstanceLock, NameOfThisBuild) {
  EXPECT_STREQ(singleInstanceMutexName(), std::string(build()) == "os2"
                                              ? "\\sem32\\LinktrailAlreadyRunned"
                                              : "LinktrailAlreadyRunned");
}

}  // namespace
}  // namespace linktrail::platform

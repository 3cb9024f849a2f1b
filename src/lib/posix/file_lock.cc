// The lock of a shared directory on POSIX: an exclusive flock() on a file of
// this user there, taken by polling so that the wait has a deadline. The
// system drops the lock when its owner ends, however it ends; the descriptor
// is closed on exec, so a program the run starts never keeps it.
#include "lib/file_lock.h"

#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "lib/posix/lock_file.h"
#include "lib/posix/posix_path.h"
#include "lib/posix/semaphore_file.h"

namespace linktrail {

FileLock::FileLock(const std::string& name) {
  handle_ = openLockFile(systemPath(name.c_str()), &error_);
}

FileLock::~FileLock() {
  if (handle_ == -1) return;
  if (held_) ::flock(static_cast<int>(handle_), LOCK_UN);
  ::close(static_cast<int>(handle_));
}

LockRequest FileLock::request(int32_t timeoutMs) {
  if (handle_ == -1) return LockRequest::kFailed;
  const int fd = static_cast<int>(handle_);
  const long long deadline = nowMs() + timeoutMs;
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR) {
      error_ = errno;
      return LockRequest::kFailed;
    }
    if (timeoutMs >= 0 && nowMs() >= deadline) {
      error_ = ETIMEDOUT;
      return LockRequest::kTimedOut;
    }
    pauseMs(10);
  }
  error_ = 0;
  held_ = true;
  return LockRequest::kOwned;
}

bool readersNeedTheLock() {
  return false;
}

}  // namespace linktrail

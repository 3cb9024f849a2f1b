// The named mutex on POSIX: an exclusive flock() on a lock file. The system
// drops the lock when its owner dies; the owner's process id, written into the
// file while the mutex is held, tells the next owner that the previous one
// ended without releasing it.
//
// A named mutex's file lies in /tmp, open to every user. The single-instance
// lock of the program does not: anybody who can open a file can flock() it,
// and /tmp may be private to one service (systemd's PrivateTmp), so the lock
// of a run lies beside its configuration file, in the node's own directory,
// which the configuration rewrite already needs to write. It is the user's
// own file of mode 0600, never reached through a symbolic link.
#include "lib/mutex_sem.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "lib/posix/lock_file.h"
#include "lib/posix/posix_path.h"
#include "lib/posix/semaphore_file.h"

namespace linktrail {

namespace {

// The owner's mark: its process id and a line end.
std::string ownMark() {
  return std::to_string(static_cast<long>(::getpid())) + "\n";
}

std::string markIn(int fd) {
  char mark[32] = {};
  const ssize_t length = ::pread(fd, mark, sizeof mark - 1, 0);
  return length > 0 ? std::string(mark, static_cast<std::size_t>(length)) : std::string();
}

// The lock file of the runs on the configuration file cfgFile.
std::string lockFileOf(const std::string& cfgFile) {
  const std::string path = systemPath(cfgFile.c_str());
  const std::size_t slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  return directory + singleInstanceMutexName() + ".lock";
}

}  // namespace

MutexSem::MutexSem(const char* name, bool acquire, bool /*shared: always system-wide here*/)
    : errNo(0) {
  const std::string path = semaphoreFile(name, ".lock");
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
  // Every user of the machine runs under the same lock: past the umask.
  if (fd >= 0) static_cast<void>(::fchmod(fd, 0666));
  if (fd < 0) fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) errorNo = errno;
  handle = fd;
  if (acquire) acquireOpened();
}

void MutexSem::closeHandle() {
  static_cast<void>(release());  // not owned is no failure when the last copy goes
  errorNo = ::close(static_cast<int>(handle)) == 0 ? 0 : errno;
}

LockRequest MutexSem::request(int32_t timeoutMs) {
  if (handle == -1) return LockRequest::kFailed;
  const int fd = static_cast<int>(handle);
  const long long deadline = nowMs() + timeoutMs;
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR) {
      errorNo = errno;
      return LockRequest::kFailed;
    }
    if (timeoutMs >= 0 && nowMs() >= deadline) {
      errorNo = ETIMEDOUT;
      return LockRequest::kTimedOut;
    }
    pauseMs(10);
  }
  errorNo = 0;
  // A mark of another process: its owner ended without releasing.
  const std::string mark = markIn(fd);
  const std::string own = ownMark();
  const bool abandoned = !mark.empty() && mark != own;
  if (::ftruncate(fd, 0) == 0) static_cast<void>(::pwrite(fd, own.data(), own.size(), 0));
  return abandoned ? LockRequest::kOwnerDied : LockRequest::kOwned;
}

SemChange MutexSem::release() {
  if (handle == -1) return SemChange::kFailed;
  const int fd = static_cast<int>(handle);
  // Only the owner releases. Another open of the lock file that holds it
  // makes this try fail; when nobody held it, the file has no mark of this
  // process and the try is undone.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    errorNo = EPERM;
    return SemChange::kFailed;
  }
  if (markIn(fd) != ownMark()) {
    ::flock(fd, LOCK_UN);
    errorNo = EPERM;
    return SemChange::kFailed;
  }
  if (::ftruncate(fd, 0) != 0 || ::flock(fd, LOCK_UN) != 0) {
    errorNo = errno;
    return SemChange::kFailed;
  }
  errorNo = 0;
  return SemChange::kDone;
}

const char* singleInstanceMutexName() {
  return "LinktrailAlreadyRunned";
}

MutexSem singleInstanceLock(const std::string& cfgFile) {
  int32_t error = 0;
  const int fd = openLockFile(lockFileOf(cfgFile), &error);
  return {fd, error};
}

std::string singleInstanceLockDisplayName(const std::string& cfgFile) {
  return lockFileOf(cfgFile);
}

}  // namespace linktrail

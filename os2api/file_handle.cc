// Files of the emulated system opened by handle, and their byte-range locks.
// A handle is the host's descriptor of the file. The locks are the host's
// open-file-description locks, which belong to one open of the file as OS/2's
// belong to one handle: a second handle of the same process conflicts with
// the first, and the host drops them when the handle is closed or its process
// ends.
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "host.h"
#include "os2api.h"

using os2api::fileError;
using os2api::hostPath;

namespace {

constexpr ULONG kKnownOpenFlags = OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS;
constexpr ULONG kAccessMask = 0x0007;

long long nowMs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void nap() {
  const timespec step{0, 5'000'000};  // 5 ms
  ::nanosleep(&step, nullptr);
}

bool validHandle(HFILE handle) {
  return handle <= 0x7FFFFFFFu && ::fcntl(static_cast<int>(handle), F_GETFD) != -1;
}

// One try at a lock of the range; errno tells a range locked by another
// handle (EAGAIN, EACCES) from a failure.
bool setLock(int fd, short type, const FILELOCK& lock) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = lock.lOffset;
  range.l_len = lock.lRange;
  while (::fcntl(fd, F_OFD_SETLK, &range) != 0)
    if (errno != EINTR) return false;
  return true;
}

}  // namespace

namespace {

// The host's open flags for an OS/2 open mode.
int hostFlags(ULONG fsOpenMode) {
  const ULONG access = fsOpenMode & kAccessMask;
  int flags = access == OPEN_ACCESS_READWRITE   ? O_RDWR
              : access == OPEN_ACCESS_WRITEONLY ? O_WRONLY
                                                : O_RDONLY;
  // A host link is nothing the emulated system knows, and its files are
  // never pipes: a FIFO answers at once instead of waiting for a writer.
  flags |= O_NOFOLLOW | O_NONBLOCK;
  if ((fsOpenMode & OPEN_FLAGS_NOINHERIT) != 0) flags |= O_CLOEXEC;
  return flags;
}

// Opens or makes the host file as the open flags say: its descriptor in *fd
// and what was done in *action, or the return code.
APIRET openHost(const std::string& path, int flags, ULONG fsOpenFlags, mode_t mode, int* fd,
                ULONG* action) {
  const bool create = (fsOpenFlags & OPEN_ACTION_CREATE_IF_NEW) != 0;
  const bool openExisting = (fsOpenFlags & OPEN_ACTION_OPEN_IF_EXISTS) != 0;
  if (create) {
    *fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, mode);
    if (*fd >= 0) {
      *action = FILE_CREATED;
      return NO_ERROR;
    }
    // Where the file could have been made, only its directory can be missing.
    if (errno == ENOENT) return ERROR_PATH_NOT_FOUND;
    if (errno != EEXIST) return fileError(errno);
    if (!openExisting) return ERROR_OPEN_FAILED;
  }
  *fd = ::open(path.c_str(), flags);
  if (*fd < 0) return errno == ENOENT && !create ? ERROR_OPEN_FAILED : fileError(errno);
  if (!openExisting) {
    ::close(*fd);
    return ERROR_OPEN_FAILED;
  }
  *action = FILE_EXISTED;
  return NO_ERROR;
}

}  // namespace

APIRET DosOpen(PCSZ pszFileName, PHFILE phf, PULONG pulAction, ULONG cbFile, ULONG ulAttribute,
               ULONG fsOpenFlags, ULONG fsOpenMode, PEAOP2 peaop2) {
  if (pszFileName == nullptr || phf == nullptr || pulAction == nullptr || peaop2 != nullptr ||
      (fsOpenFlags & ~kKnownOpenFlags) != 0 || (fsOpenMode & kAccessMask) > OPEN_ACCESS_READWRITE)
    return ERROR_INVALID_PARAMETER;
  const std::string path = hostPath(pszFileName);
  const mode_t mode = (ulAttribute & FILE_READONLY) != 0 ? 0444 : 0666;
  int fd = -1;
  ULONG action = 0;
  if (const APIRET rc = openHost(path, hostFlags(fsOpenMode), fsOpenFlags, mode, &fd, &action);
      rc != NO_ERROR)
    return rc;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return ERROR_ACCESS_DENIED;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (action == FILE_CREATED && cbFile > 0 && ::ftruncate(fd, static_cast<off_t>(cbFile)) != 0) {
    const APIRET failed = fileError(errno);
    ::close(fd);
    ::unlink(path.c_str());
    return failed;
  }
  *phf = static_cast<HFILE>(fd);
  *pulAction = action;
  return NO_ERROR;
}

APIRET DosSetFileLocks(HFILE hFile, PFILELOCK pflUnlock, PFILELOCK pflLock, ULONG ulTimeout,
                       ULONG fl) {
  if (!validHandle(hFile)) return ERROR_INVALID_HANDLE;
  for (const PFILELOCK range : {pflUnlock, pflLock})
    if (range != nullptr && (range->lOffset < 0 || range->lRange < 0))
      return ERROR_INVALID_PARAMETER;
  const int fd = static_cast<int>(hFile);
  if (pflUnlock != nullptr && pflUnlock->lRange > 0 && !setLock(fd, F_UNLCK, *pflUnlock))
    return ERROR_LOCK_VIOLATION;
  if (pflLock == nullptr || pflLock->lRange == 0) return NO_ERROR;
  // An exclusive lock needs a handle that may write: the host's rule, which
  // the program's handles for locking follow.
  const short type = (fl & 1) != 0 ? F_RDLCK : F_WRLCK;
  const long long deadline = nowMs() + ulTimeout;
  while (!setLock(fd, type, *pflLock)) {
    if (errno != EAGAIN && errno != EACCES)
      return errno == EBADF ? ERROR_ACCESS_DENIED : fileError(errno);
    if (ulTimeout != SEM_INDEFINITE_WAIT && nowMs() >= deadline) return ERROR_LOCK_VIOLATION;
    nap();
  }
  return NO_ERROR;
}

APIRET DosClose(HFILE hFile) {
  if (!validHandle(hFile)) return ERROR_INVALID_HANDLE;
  return ::close(static_cast<int>(hFile)) == 0 ? NO_ERROR : ERROR_INVALID_HANDLE;
}

// The files the POSIX locks stand on in the node's directories (the
// single-instance lock beside the configuration, the data directory's
// lock): anybody who can open a file can flock() it, so a lock file must be
// this user's own regular file that no other user can open, and is never
// reached through a symbolic link.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

namespace linktrail {

// 0 when the open file may be the lock: a regular file of this user that no
// other user can open (a wider mode is narrowed); else the errno value to give.
inline int32_t lockFileRefused(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return EINVAL;
  if (st.st_uid != ::geteuid()) return EPERM;
  if ((st.st_mode & 077) != 0 && ::fchmod(fd, 0600) != 0) return errno;
  return 0;
}

// The descriptor of the lock file at `path` (the system's form), made with
// mode 0600 when there is none; -1 with the errno value in *error when it
// cannot be had or may not be the lock (EINVAL: not a regular file, EPERM:
// another user's).
inline int openLockFile(const std::string& path, int32_t* error) {
  // O_NONBLOCK: a FIFO planted under the name must not hold the run in open().
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
  if (fd < 0) {
    *error = errno;
    return -1;
  }
  const int32_t refused = lockFileRefused(fd);
  if (refused == 0) return fd;
  ::close(fd);
  *error = refused;
  return -1;
}

}  // namespace linktrail

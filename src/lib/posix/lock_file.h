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

// The descriptor of the lock file at `path` (the system's form), made with
// mode 0600 when there is none; -1 with the errno value in *error when it
// cannot be had or may not be the lock (EINVAL: not a regular file, EPERM:
// another user's). A wider mode is narrowed.
inline int openLockFile(const std::string& path, int32_t* error) {
  // O_NONBLOCK: a FIFO planted under the name must not hold the run in open().
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
  if (fd < 0) {
    *error = errno;
    return -1;
  }
  struct stat st {};
  int32_t refused = 0;
  if (::fstat(fd, &st) != 0)
    refused = errno;
  else if (!S_ISREG(st.st_mode))
    refused = EINVAL;
  else if (st.st_uid != ::geteuid())
    refused = EPERM;
  else if ((st.st_mode & 077) != 0 && ::fchmod(fd, 0600) != 0)
    refused = errno;
  if (refused == 0) return fd;
  ::close(fd);
  *error = refused;
  return -1;
}

}  // namespace linktrail

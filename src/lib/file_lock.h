// The lock of a directory that runs share: a file in it that the system lets
// one process at a time lock and lets go of when that process ends, so that
// runs started with different configuration files, or on machines that share
// the directory, never work in it at once. The file stays between runs and
// nothing is ever written into it.
#pragma once

#include <cstdint>
#include <string>

#include "lib/mutex_sem.h"

namespace linktrail {

class FileLock {
 public:
  // Opens the lock file `name` (a program path), making it when there is
  // none; it is not locked yet. A name that cannot be opened as this
  // process's own lock file (a link, a directory, a pipe, on POSIX another
  // user's file) makes every request fail with the reason in error().
  explicit FileLock(const std::string& name);
  ~FileLock();  // lets go of the lock, closes the file
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Waits up to timeoutMs (-1: without limit) for the lock: kOwned, or
  // kTimedOut while another process keeps it, or kFailed. A process that
  // ended while it held the lock has lost it, so kOwnerDied never comes.
  [[nodiscard]] LockRequest request(int32_t timeoutMs);

  // The system's code of the last failure (errno on POSIX, the system's
  // error or return code on Win32 and OS/2); 0 after a success.
  int32_t error() const { return error_; }

 private:
  intptr_t handle_ = -1;  // -1: no file open
  int32_t error_ = 0;
  bool held_ = false;
};

// Whether a run that only reads files others replace must hold the locks
// too. Not on POSIX: a file being read stays whole while rename() puts a new
// one in its place. Yes on Win32 and OS/2: there a file open for reading
// cannot be replaced, so the reader would make a writer's save fail; and OS/2
// replaces in two moves, between which a reader would bring the old file
// back.
bool readersNeedTheLock();

}  // namespace linktrail

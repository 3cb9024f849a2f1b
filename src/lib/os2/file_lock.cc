// The lock of a shared directory on OS/2: an exclusive lock of the first byte
// of a file there (DosSetFileLocks), for which the system itself waits up to
// the time-out. The system drops the lock when the handle is closed or its
// process ends; the handle is not inherited by a program the run starts.
#include "lib/file_lock.h"

#include <os2api.h>

namespace linktrail {

namespace {

HFILE systemHandle(intptr_t handle) {
  return static_cast<HFILE>(handle);
}

constexpr FILELOCK kFirstByte{0, 1};
constexpr ULONG kExclusive = 0;

}  // namespace

FileLock::FileLock(const std::string& name) {
  HFILE file = 0;
  ULONG action = 0;
  const APIRET rc =
      DosOpen(name.c_str(), &file, &action, 0, FILE_NORMAL,
              OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS,
              OPEN_FLAGS_NOINHERIT | OPEN_SHARE_DENYNONE | OPEN_ACCESS_READWRITE, nullptr);
  error_ = static_cast<int32_t>(rc);
  if (rc == NO_ERROR) handle_ = static_cast<intptr_t>(file);
}

FileLock::~FileLock() {
  if (handle_ == -1) return;
  if (held_) {
    FILELOCK range = kFirstByte;
    DosSetFileLocks(systemHandle(handle_), &range, nullptr, 0, kExclusive);
  }
  DosClose(systemHandle(handle_));
}

LockRequest FileLock::request(int32_t timeoutMs) {
  if (handle_ == -1) return LockRequest::kFailed;
  FILELOCK range = kFirstByte;
  // -1 becomes SEM_INDEFINITE_WAIT.
  const APIRET rc = DosSetFileLocks(systemHandle(handle_), nullptr, &range,
                                    static_cast<ULONG>(timeoutMs), kExclusive);
  error_ = static_cast<int32_t>(rc);
  if (rc == NO_ERROR) {
    held_ = true;
    return LockRequest::kOwned;
  }
  // ERROR_LOCK_VIOLATION when another handle still holds the byte.
  return rc == ERROR_LOCK_VIOLATION ? LockRequest::kTimedOut : LockRequest::kFailed;
}

bool readersNeedTheLock() {
  // A file open in another process cannot be moved, and replaceFile moves
  // the old file aside before the new one takes its name: a reader then
  // finding only NAME.old moves it back (openFile) into the writer's way.
  return true;
}

}  // namespace linktrail

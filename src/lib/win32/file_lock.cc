// The lock of a shared directory on Win32: an exclusive LockFileEx() on the
// first byte of a file there, tried again every few milliseconds until the
// deadline. The system lets go of the lock when the handle is closed or its
// process ends; the handle is not inherited by a program the run starts.
#include "lib/file_lock.h"

#include <windows.h>

namespace linktrail {

namespace {

HANDLE systemHandle(intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

}  // namespace

FileLock::FileLock(const std::string& name) {
  // A new file, or the one an earlier run made. CREATE_NEW refuses every
  // name that exists, a planted link too, so no file is ever made through a
  // link; the file is only read, so a link to a file harms nothing.
  HANDLE file = ::CreateFileA(name.c_str(), GENERIC_READ, kShareAll, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_FILE_EXISTS)
    file = ::CreateFileA(name.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error_ = static_cast<int32_t>(::GetLastError());
    return;
  }
  handle_ = reinterpret_cast<intptr_t>(file);
}

FileLock::~FileLock() {
  if (handle_ == -1) return;
  if (held_) {
    OVERLAPPED range{};
    ::UnlockFileEx(systemHandle(handle_), 0, 1, 0, &range);
  }
  ::CloseHandle(systemHandle(handle_));
}

LockRequest FileLock::request(int32_t timeoutMs) {
  if (handle_ == -1) return LockRequest::kFailed;
  const ULONGLONG deadline = ::GetTickCount64() + static_cast<ULONGLONG>(timeoutMs);
  for (;;) {
    OVERLAPPED range{};
    if (::LockFileEx(systemHandle(handle_), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                     1, 0, &range) != FALSE)
      break;
    // ERROR_LOCK_VIOLATION (33) while another handle holds the byte.
    error_ = static_cast<int32_t>(::GetLastError());
    if (error_ != ERROR_LOCK_VIOLATION) return LockRequest::kFailed;
    if (timeoutMs >= 0 && ::GetTickCount64() >= deadline) return LockRequest::kTimedOut;
    ::Sleep(10);
  }
  error_ = 0;
  held_ = true;
  return LockRequest::kOwned;
}

bool readersNeedTheLock() {
  // MoveFileExA fails (ERROR_ACCESS_DENIED) on a target another process has
  // open, as the C runtime's streams are.
  return true;
}

}  // namespace linktrail

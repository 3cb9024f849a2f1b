// The named mutex on Win32: a kernel mutex object, system-wide by its name.
// The wait results map onto the library's codes; an owner that ended without
// releasing is reported by the system itself (WAIT_ABANDONED).
#include "lib/mutex_sem.h"

#include <windows.h>

#include <string>

namespace linktrail {

namespace {

HANDLE systemHandle(intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);
}

}  // namespace

MutexSem::MutexSem(const char* name, bool acquire, bool /*shared: named mutexes always are*/)
    : errNo(0) {
  const std::string converted = systemName(name);
  ::SetLastError(ERROR_SUCCESS);
  HANDLE mutex = ::CreateMutexA(nullptr, FALSE, converted.c_str());
  // ERROR_ALREADY_EXISTS (183) when another process created it first.
  errorNo = static_cast<int32_t>(::GetLastError());
  if (mutex == nullptr) {
    mutex = ::OpenMutexA(SYNCHRONIZE, TRUE, converted.c_str());
    errorNo = static_cast<int32_t>(::GetLastError());
  }
  handle = mutex != nullptr ? reinterpret_cast<intptr_t>(mutex) : -1;
  if (acquire) acquireOpened();
}

void MutexSem::closeHandle() {
  static_cast<void>(release());  // not owned is no failure when the last copy goes
  errorNo =
      ::CloseHandle(systemHandle(handle)) != FALSE ? 0 : static_cast<int32_t>(::GetLastError());
}

LockRequest MutexSem::request(int32_t timeoutMs) {
  if (handle == -1) return LockRequest::kFailed;
  // -1 becomes INFINITE (0xFFFFFFFF).
  const DWORD result = ::WaitForSingleObject(systemHandle(handle), static_cast<DWORD>(timeoutMs));
  errorNo = static_cast<int32_t>(result);
  switch (result) {
    case WAIT_OBJECT_0:
      return LockRequest::kOwned;
    case WAIT_TIMEOUT:
      return LockRequest::kTimedOut;
    case WAIT_ABANDONED:
      return LockRequest::kOwnerDied;
    case WAIT_FAILED:
      errorNo = static_cast<int32_t>(::GetLastError());
      return LockRequest::kFailed;
    default:
      return LockRequest::kFailed;
  }
}

SemChange MutexSem::release() {
  if (handle == -1) return SemChange::kFailed;
  if (::ReleaseMutex(systemHandle(handle)) != FALSE) {
    errorNo = 0;
    return SemChange::kDone;
  }
  // ERROR_NOT_OWNER (288) when this process does not hold it.
  errorNo = static_cast<int32_t>(::GetLastError());
  return SemChange::kFailed;
}

const char* singleInstanceMutexName() {
  return "LinktrailAlreadyRunned";
}

MutexSem singleInstanceLock(const std::string& /*cfgFile: one lock per machine here*/) {
  return MutexSem(singleInstanceMutexName(), kAcquireLater, kSharedSemaphore);
}

std::string singleInstanceLockDisplayName(const std::string& /*cfgFile*/) {
  return singleInstanceMutexName();
}

}  // namespace linktrail

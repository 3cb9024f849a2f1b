// The named mutex on OS/2: a shared mutex semaphore under "\SEM32\". The
// system reports an owner that ended without releasing (ERROR_SEM_OWNER_DIED)
// and gives the semaphore to the next requester.
#include "lib/mutex_sem.h"

#include <os2api.h>

#include <string>

namespace linktrail {

namespace {

HMTX systemHandle(intptr_t handle) {
  return static_cast<HMTX>(handle);
}

}  // namespace

MutexSem::MutexSem(const char* name, bool acquire, bool shared) : errNo(0) {
  const std::string converted = systemName(name);
  HMTX mutex = 0;
  APIRET rc = DosCreateMutexSem(converted.c_str(), &mutex, shared ? DC_SEM_SHARED : 0, 0);
  errorNo = static_cast<int32_t>(rc);
  if (rc != NO_ERROR) {
    // As a rule it exists already (ERROR_DUPLICATE_NAME): open it.
    mutex = 0;
    rc = DosOpenMutexSem(converted.c_str(), &mutex);
    errorNo = static_cast<int32_t>(rc);
  }
  handle = rc == NO_ERROR ? static_cast<intptr_t>(mutex) : -1;
  if (acquire) acquireOpened();
}

void MutexSem::closeHandle() {
  static_cast<void>(release());  // not owned is no failure when the last copy goes
  errorNo = static_cast<int32_t>(DosCloseMutexSem(systemHandle(handle)));
}

LockRequest MutexSem::request(int32_t timeoutMs) {
  if (handle == -1) return LockRequest::kFailed;
  // -1 becomes SEM_INDEFINITE_WAIT.
  const APIRET rc = DosRequestMutexSem(systemHandle(handle), static_cast<ULONG>(timeoutMs));
  errorNo = static_cast<int32_t>(rc);
  switch (rc) {
    case NO_ERROR:
      return LockRequest::kOwned;
    case ERROR_TIMEOUT:
      return LockRequest::kTimedOut;
    case ERROR_SEM_OWNER_DIED:
      return LockRequest::kOwnerDied;
    default:
      return LockRequest::kFailed;
  }
}

SemChange MutexSem::release() {
  if (handle == -1) return SemChange::kFailed;
  const APIRET rc = DosReleaseMutexSem(systemHandle(handle));
  errorNo = static_cast<int32_t>(rc);
  return rc == NO_ERROR ? SemChange::kDone : SemChange::kFailed;
}

const char* singleInstanceMutexName() {
  return "\\sem32\\LinktrailAlreadyRunned";
}

MutexSem singleInstanceLock(const std::string& /*cfgFile: one lock per machine here*/) {
  return MutexSem(singleInstanceMutexName(), kAcquireLater, kSharedSemaphore);
}

std::string singleInstanceLockDisplayName(const std::string& /*cfgFile*/) {
  return singleInstanceMutexName();
}

}  // namespace linktrail

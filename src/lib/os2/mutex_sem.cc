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
  release();
  errorNo = static_cast<int32_t>(DosCloseMutexSem(systemHandle(handle)));
}

int MutexSem::request(int32_t timeoutMs) {
  if (handle == -1) return -1;
  // -1 becomes SEM_INDEFINITE_WAIT.
  const APIRET rc = DosRequestMutexSem(systemHandle(handle), static_cast<ULONG>(timeoutMs));
  errorNo = static_cast<int32_t>(rc);
  switch (rc) {
    case NO_ERROR:
      return 0;
    case ERROR_TIMEOUT:
      return 1;
    case ERROR_SEM_OWNER_DIED:
      return 2;
    default:
      return -1;
  }
}

int MutexSem::release() {
  if (handle == -1) return 1;
  const APIRET rc = DosReleaseMutexSem(systemHandle(handle));
  errorNo = static_cast<int32_t>(rc);
  return rc == NO_ERROR ? 0 : 1;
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

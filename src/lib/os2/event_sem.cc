// The named manual-reset event on OS/2: a shared event semaphore. Posting a
// posted event or resetting a reset one is no failure here (the system says
// so with ERROR_ALREADY_POSTED and ERROR_ALREADY_RESET).
#include <os2api.h>

#include <string>

#include "lib/mutex_sem.h"

namespace linktrail {

namespace {

HEV systemHandle(intptr_t handle) {
  return static_cast<HEV>(handle);
}

}  // namespace

EventSem::EventSem(const char* name, bool shared) : errNo(0) {
  const std::string converted = systemName(name);
  HEV event = 0;
  APIRET rc = DosCreateEventSem(converted.c_str(), &event, shared ? DC_SEM_SHARED : 0, 0);
  errorNo = static_cast<int32_t>(rc);
  if (rc != NO_ERROR) {
    event = 0;
    rc = DosOpenEventSem(converted.c_str(), &event);
    errorNo = static_cast<int32_t>(rc);
  }
  handle = rc == NO_ERROR ? static_cast<intptr_t>(event) : -1;
}

void EventSem::closeHandle() {
  errorNo = static_cast<int32_t>(DosCloseEventSem(systemHandle(handle)));
}

SemChange EventSem::post() {
  if (handle == -1) return SemChange::kFailed;
  const APIRET rc = DosPostEventSem(systemHandle(handle));
  errorNo = static_cast<int32_t>(rc);
  return rc == NO_ERROR || rc == ERROR_ALREADY_POSTED ? SemChange::kDone : SemChange::kFailed;
}

SemChange EventSem::reset() {
  if (handle == -1) return SemChange::kFailed;
  ULONG posts = 0;
  const APIRET rc = DosResetEventSem(systemHandle(handle), &posts);
  errorNo = static_cast<int32_t>(rc);
  return rc == NO_ERROR || rc == ERROR_ALREADY_RESET ? SemChange::kDone : SemChange::kFailed;
}

EventWait EventSem::wait(int32_t timeoutMs) {
  if (handle == -1) return EventWait::kFailed;
  const APIRET rc = DosWaitEventSem(systemHandle(handle), static_cast<ULONG>(timeoutMs));
  errorNo = static_cast<int32_t>(rc);
  if (rc == NO_ERROR) return EventWait::kPosted;
  return rc == ERROR_TIMEOUT ? EventWait::kTimedOut : EventWait::kFailed;
}

}  // namespace linktrail

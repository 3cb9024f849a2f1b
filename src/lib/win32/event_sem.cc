// The named manual-reset event on Win32: a kernel event object; it stays
// signalled after a post until it is reset.
#include <windows.h>

#include <string>

#include "lib/mutex_sem.h"

namespace linktrail {

namespace {

HANDLE systemHandle(intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);
}

}  // namespace

EventSem::EventSem(const char* name, bool /*shared: named events always are*/) : errNo(0) {
  const std::string converted = systemName(name);
  ::SetLastError(ERROR_SUCCESS);
  // TRUE makes it manual-reset and FALSE starts it unsignalled; if the name already exists, both
  // are ignored and the event keeps its state.
  HANDLE event = ::CreateEventA(nullptr, TRUE, FALSE, converted.c_str());
  // Not only a failure code: 183 (ERROR_ALREADY_EXISTS) with a valid handle means the event
  // existed before.
  errorNo = static_cast<int32_t>(::GetLastError());
  // CreateEventA asks for full access, which an existing event may refuse; this try asks only for
  // what wait, post and reset need.
  if (event == nullptr) {
    event = ::OpenEventA(SYNCHRONIZE | EVENT_MODIFY_STATE, TRUE, converted.c_str());
    errorNo = static_cast<int32_t>(::GetLastError());
  }
  handle = event != nullptr ? reinterpret_cast<intptr_t>(event) : -1;
}

void EventSem::closeHandle() {
  errorNo =
      ::CloseHandle(systemHandle(handle)) != FALSE ? 0 : static_cast<int32_t>(::GetLastError());
}

SemChange EventSem::post() {
  // Without a handle errorNo keeps its earlier value.
  if (handle == -1) return SemChange::kFailed;
  const bool done = ::SetEvent(systemHandle(handle)) != 0;
  errorNo = done ? 0 : static_cast<int32_t>(::GetLastError());
  return done ? SemChange::kDone : SemChange::kFailed;
}

SemChange EventSem::reset() {
  if (handle == -1) return SemChange::kFailed;
  const bool done = ::ResetEvent(systemHandle(handle)) != 0;
  errorNo = done ? 0 : static_cast<int32_t>(::GetLastError());
  return done ? SemChange::kDone : SemChange::kFailed;
}

EventWait EventSem::wait(int32_t timeoutMs) {
  if (handle == -1) return EventWait::kFailed;
  // A timeout of -1 converts to 0xFFFFFFFF, which is INFINITE; 0 returns at once.
  const DWORD result = ::WaitForSingleObject(systemHandle(handle), static_cast<DWORD>(timeoutMs));
  // Leaves 0 when posted and 258 (WAIT_TIMEOUT) on a timeout; WAIT_FAILED is replaced by the
  // system's error below.
  errorNo = static_cast<int32_t>(result);
  if (result == WAIT_OBJECT_0) return EventWait::kPosted;
  if (result == WAIT_TIMEOUT) return EventWait::kTimedOut;
  if (result == WAIT_FAILED) errorNo = static_cast<int32_t>(::GetLastError());
  return EventWait::kFailed;
}

}  // namespace linktrail

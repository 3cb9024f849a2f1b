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
  HANDLE event = ::CreateEventA(nullptr, TRUE, FALSE, converted.c_str());
  errorNo = static_cast<int32_t>(::GetLastError());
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

int EventSem::post() {
  if (handle == -1) return 1;
  const bool done = ::SetEvent(systemHandle(handle)) != 0;
  errorNo = done ? 0 : static_cast<int32_t>(::GetLastError());
  return done ? 0 : 1;
}

int EventSem::reset() {
  if (handle == -1) return 1;
  const bool done = ::ResetEvent(systemHandle(handle)) != 0;
  errorNo = done ? 0 : static_cast<int32_t>(::GetLastError());
  return done ? 0 : 1;
}

int EventSem::wait(int32_t timeoutMs) {
  if (handle == -1) return -1;
  const DWORD result = ::WaitForSingleObject(systemHandle(handle), static_cast<DWORD>(timeoutMs));
  errorNo = static_cast<int32_t>(result);
  if (result == WAIT_OBJECT_0) return 0;
  if (result == WAIT_TIMEOUT) return 1;
  if (result == WAIT_FAILED) errorNo = static_cast<int32_t>(::GetLastError());
  return -1;
}

}  // namespace linktrail

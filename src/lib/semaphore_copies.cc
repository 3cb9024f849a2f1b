// What the named semaphores do alike on every build: copies share one system
// handle and one use count, and the last copy to go gives the handle back
// through the build's closeHandle(); the mutex opened with acquire waits for
// ownership the same way everywhere. Built into each platform library, as it
// calls that build's services.
#include <string>

#include "lib/mutex_sem.h"

namespace linktrail {

osSemaphore::osSemaphore(const osSemaphore& other)
    : oxClass(other), handle(other.handle), useCount(other.useCount) {
  ++*useCount;
}

osSemaphore& osSemaphore::operator=(const osSemaphore& other) {
  if (this == &other) return *this;
  leaveShare();
  handle = other.handle;
  useCount = other.useCount;
  ++*useCount;
  return *this;
}

void osSemaphore::leaveShare() {
  if (useCount == nullptr || --*useCount > 0) return;
  delete useCount;
  useCount = nullptr;
  if (handle == -1) return;
  closeHandle();
  handle = -1;
}

std::string osSemaphore::systemName(const char* name) {
  std::string converted = name != nullptr ? name : "";
  for (char& c : converted)
    if (c == '\\') c = '/';
  return converted;
}

MutexSem::~MutexSem() {
  leaveShare();
}

void MutexSem::acquireOpened() {
  if (handle == -1) return;
  const int32_t opened = errorNo;
  static_cast<void>(request(-1));  // no time limit: it can only fail as the open did
  errorNo = opened;
}

EventSem::~EventSem() {
  leaveShare();
}

}  // namespace linktrail

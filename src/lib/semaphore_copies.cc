// Copies of a named semaphore share one system handle and one use count; the
// last copy to go gives the handle back through the build's closeHandle().
// The same on every build, so it lives beside the interface rather than in
// each platform's services.
#include "lib/mutex_sem.h"

namespace linktrail {

MutexSem::MutexSem(const MutexSem& other)
    : errNo(other), osSemaphore(other), useCount(other.useCount) {
  ++*useCount;
}

MutexSem& MutexSem::operator=(const MutexSem& other) {
  if (this == &other) return *this;
  drop();
  errorNo = other.errorNo;
  handle = other.handle;
  useCount = other.useCount;
  ++*useCount;
  return *this;
}

MutexSem::~MutexSem() {
  drop();
}

void MutexSem::drop() {
  if (useCount == nullptr || --*useCount > 0) return;
  delete useCount;
  useCount = nullptr;
  if (handle == -1) return;
  closeHandle();
  handle = -1;
}

EventSem::EventSem(const EventSem& other)
    : errNo(other), osSemaphore(other), useCount(other.useCount) {
  ++*useCount;
}

EventSem& EventSem::operator=(const EventSem& other) {
  if (this == &other) return *this;
  drop();
  errorNo = other.errorNo;
  handle = other.handle;
  useCount = other.useCount;
  ++*useCount;
  return *this;
}

EventSem::~EventSem() {
  drop();
}

void EventSem::drop() {
  if (useCount == nullptr || --*useCount > 0) return;
  delete useCount;
  useCount = nullptr;
  if (handle == -1) return;
  closeHandle();
  handle = -1;
}

}  // namespace linktrail

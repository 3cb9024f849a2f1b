// Named system-wide semaphores: the mutex that keeps two runs of the program
// apart, and a manual-reset event of the same shape. Results follow the
// library's convention (0 for success) and the system's own result code is
// kept in errorNo.
#pragma once

#include <cstdint>

#include "lib/ox_class.h"

namespace linktrail {

class errNo : public oxClass {
 public:
  explicit errNo(int32_t initial) : errorNo(initial) {}
  virtual ~errNo() = default;
  virtual int32_t error() const { return errorNo; }

 protected:
  int32_t errorNo;
};

class osSemaphore : public oxClass {
 public:
  osSemaphore() = default;
  virtual ~osSemaphore() = default;

 protected:
  intptr_t handle = 0;  // -1: the object holds no semaphore
};

// The constructors' flags, named for their callers.
enum SemaphoreAcquire : bool {
  kAcquireLater = false,  // the caller requests ownership when it wants it
  kAcquireNow = true,
};
enum SemaphoreSharing : bool {
  kPrivateSemaphore = false,
  kSharedSemaphore = true,  // usable by every process of the system
};

class MutexSem : public errNo, public osSemaphore {
 public:
  // Opens the mutex of that name, creating it when it does not exist; every
  // "\" of the name goes to the system as "/". With acquire, waits for
  // ownership without a time limit before returning.
  MutexSem(const char* name, bool acquire, bool shared);
  MutexSem(const MutexSem& other);
  MutexSem& operator=(const MutexSem& other);
  ~MutexSem() override;

  // 0 owned, 1 time-out, 2 owned after the previous owner died without
  // releasing, -1 any other failure. timeoutMs -1 waits without limit.
  int request(int32_t timeoutMs);
  // 0 released, 1 failure (also when not owned).
  int release();

 private:
  void drop();
  void closeHandle();  // the build's own: gives the system handle back
  int32_t* useCount = nullptr;
};

class EventSem : public errNo, public osSemaphore {
 public:
  EventSem(const char* name, bool shared);
  EventSem(const EventSem& other);
  EventSem& operator=(const EventSem& other);
  ~EventSem() override;

  int post();                   // 0 on success
  int reset();                  // 0 on success
  int wait(int32_t timeoutMs);  // 0 posted, 1 time-out, -1 failure

 private:
  void drop();
  void closeHandle();  // the build's own: gives the system handle back
  int32_t* useCount = nullptr;
};

// The name of the single-instance lock of this build.
const char* singleInstanceLockName();

}  // namespace linktrail

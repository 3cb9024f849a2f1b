// Named system-wide semaphores: the mutex that keeps two runs of the program
// apart, and a manual-reset event of the same shape. Their results are the
// library's fixed numbers (0 for success), as named types the compiler
// checks; the system's own result code is kept in errorNo.
#pragma once

#include <cstdint>
#include <string>

#include "lib/ox_class.h"

namespace linktrail {

// What MutexSem::request answers.
enum class LockRequest : int {
  kOwned = 0,
  kTimedOut = 1,
  kOwnerDied = 2,  // owned now, after the previous owner ended without releasing
  kFailed = -1,    // any other failure, also when the object holds no mutex
};

// What MutexSem::release and EventSem::post and reset answer.
enum class SemChange : int {
  kDone = 0,
  kFailed = 1,  // also when the object holds no semaphore (or a mutex it does not own)
};

// What EventSem::wait answers.
enum class EventWait : int {
  kPosted = 0,
  kTimedOut = 1,
  kFailed = -1,
};

class errNo : public oxClass {
 public:
  explicit errNo(int32_t initial) : errorNo(initial) {}
  virtual ~errNo() = default;
  virtual int32_t error() const { return errorNo; }

 protected:
  int32_t errorNo;
};

// The system handle of a named semaphore. Copies of the object share the
// handle and count themselves; the last copy to go gives it back through the
// build's closeHandle().
class osSemaphore : public oxClass {
 public:
  osSemaphore() = default;
  virtual ~osSemaphore() = default;

 protected:
  osSemaphore(const osSemaphore& other);
  osSemaphore& operator=(const osSemaphore& other);

  // Ends this copy's share of the handle, closing it when no copy is left.
  // The destructor of each semaphore calls it, while closeHandle() is still
  // that semaphore's own.
  void leaveShare();
  virtual void closeHandle() = 0;

  // The name as the OS/2 and Win32 kernels take it: every "\" becomes "/".
  static std::string systemName(const char* name);

  intptr_t handle = 0;  // -1: the object holds no semaphore

 private:
  int32_t* useCount = new int32_t(1);  // how many copies share handle
};

// The constructors' flags, named for their callers.
inline constexpr bool kAcquireLater = false;  // the caller requests ownership when it wants it
inline constexpr bool kAcquireNow = true;
inline constexpr bool kPrivateSemaphore = false;
inline constexpr bool kSharedSemaphore = true;  // usable by every process of the system

// The semaphores derive from osSemaphore first: a copy assignment leaves the
// old handle (whose closing sets errorNo) before it takes the other's errorNo.
class MutexSem : public osSemaphore, public errNo {
 public:
  // Opens the mutex of that name, creating it when it does not exist; every
  // "\" of the name goes to the system as "/". With acquire, waits for
  // ownership without a time limit before returning.
  MutexSem(const char* name, bool acquire, bool shared);
  MutexSem(const MutexSem& other) = default;
  MutexSem& operator=(const MutexSem& other) = default;
  ~MutexSem() override;

  // timeoutMs -1 waits without limit.
  [[nodiscard]] LockRequest request(int32_t timeoutMs);
  [[nodiscard]] SemChange release();

 private:
  // Waits without a time limit for the mutex just opened, if it was; errorNo
  // keeps the result of the open.
  void acquireOpened();
  void closeHandle() override;  // the build's own: releases, gives the handle back

  // A mutex the build opened by its own means (the POSIX single-instance lock).
  MutexSem(intptr_t openHandle, int32_t openError) : errNo(openError) { handle = openHandle; }
  friend MutexSem singleInstanceLock(const std::string& cfgFile);
};

class EventSem : public osSemaphore, public errNo {
 public:
  EventSem(const char* name, bool shared);
  EventSem(const EventSem& other) = default;
  EventSem& operator=(const EventSem& other) = default;
  ~EventSem() override;

  [[nodiscard]] SemChange post();
  [[nodiscard]] SemChange reset();
  [[nodiscard]] EventWait wait(int32_t timeoutMs);

 private:
  void closeHandle() override;  // the build's own: gives the system handle back
};

// The name of this build's single-instance mutex; the POSIX lock file is
// named after it.
const char* singleInstanceMutexName();

// The single-instance lock of the runs on the configuration file cfgFile (a
// program path), not yet requested: the named mutex of singleInstanceMutexName()
// on Win32 and OS/2, a lock file in the configuration file's directory on
// POSIX. Messages about it name it by singleInstanceLockDisplayName(cfgFile):
// the mutex's name, or the lock file's.
MutexSem singleInstanceLock(const std::string& cfgFile);
std::string singleInstanceLockDisplayName(const std::string& cfgFile);

}  // namespace linktrail

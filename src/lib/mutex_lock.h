// A mutex and its lock guard as the thread-safety analysis sees them
// (thread_annotations.h): libstdc++'s std::mutex carries no annotations, so
// members GUARDED_BY a std::mutex would go unchecked. The lock sleeps on a
// plain std::condition_variable, as fast as with std::mutex itself.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "lib/thread_annotations.h"

namespace linktrail {

class CAPABILITY("mutex") Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

 private:
  friend class MutexLock;
  std::mutex mutex_;
};

// Holds the mutex from construction to the end of its scope.
class SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& mutex) ACQUIRE(mutex) : lock_(mutex.mutex_) {}
  ~MutexLock() RELEASE() {}
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

  // Sleeps on `wake`, the mutex given up meanwhile and held again on
  // return. A wait may end without a notify: wait in a loop over the
  // condition, which the analysis then sees read under the lock.
  void wait(std::condition_variable& wake) { wake.wait(lock_); }
  // The same with a time limit: false when it passed.
  bool waitUntil(std::condition_variable& wake, std::chrono::steady_clock::time_point limit) {
    return wake.wait_until(lock_, limit) == std::cv_status::no_timeout;
  }

 private:
  std::unique_lock<std::mutex> lock_;
};

}  // namespace linktrail

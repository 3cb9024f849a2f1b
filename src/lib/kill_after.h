// A time limit for a child program: a thread that sleeps until the limit and
// then stops the program through `kill`, unless the program's end came
// first. The platform's runProcess calls done() once the program's standard
// error is at its end and before it collects the program's exit, so that the
// program killed is still the one started.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <system_error>
#include <thread>
#include <utility>

#include "lib/mutex_lock.h"

namespace linktrail {

class KillAfter {
 public:
  // No limit (and no thread) for `seconds` <= 0, nor when no thread can be
  // started: the program then runs to its end.
  KillAfter(int seconds, std::function<void()> kill) : kill_(std::move(kill)) {
    if (seconds <= 0) return;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    try {
      thread_ = std::thread([this, limit] { watch(limit); });
    } catch (const std::system_error&) {
    }
  }
  ~KillAfter() { done(); }
  KillAfter(const KillAfter&) = delete;
  KillAfter& operator=(const KillAfter&) = delete;

  // The program ended (or is about to be collected): the watch ends. True
  // when the limit had stopped the program.
  bool done() {
    {
      MutexLock lock(mutex_);
      ended_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    MutexLock lock(mutex_);
    return killed_;
  }

 private:
  void watch(std::chrono::steady_clock::time_point limit) {
    MutexLock lock(mutex_);
    while (!ended_)
      if (!lock.waitUntil(wake_, limit)) {
        if (!ended_) {
          kill_();
          killed_ = true;
        }
        return;
      }
  }

  Mutex mutex_;
  std::condition_variable wake_;
  bool ended_ GUARDED_BY(mutex_) = false;
  bool killed_ GUARDED_BY(mutex_) = false;
  std::function<void()> kill_;
  std::thread thread_;
};

}  // namespace linktrail

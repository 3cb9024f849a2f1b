// Starting and stopping the worker threads of a pass (the scan's readers and
// recorders). Starting goes through a ThreadStarter, std::thread in a run, so
// that the tests can play a machine that cannot start one more thread.
#pragma once

#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace linktrail {

// Starts a thread running `body`; throws std::system_error when it cannot.
using ThreadStarter = std::function<std::thread(std::function<void()> body)>;

inline std::thread startThread(std::function<void()> body) {
  return std::thread(std::move(body));
}

// Tells every worker to stop with stop(worker), which must wake it, then
// joins each thread that was started. All are told before the first join, so
// that they wind down together.
template <typename Worker, typename Stop>
void stopAndJoin(const std::vector<std::unique_ptr<Worker>>& workers, Stop stop) {
  for (const auto& worker : workers) stop(*worker);
  for (const auto& worker : workers)
    if (worker->thread.joinable()) worker->thread.join();
}

}  // namespace linktrail

// The scan's recorder threads: the routes the scan thread has taken are
// recorded into their areas' records on threads of their own, each area always
// by the same thread and its routes in the order they were taken, so every
// area ends with the records it would have had from the scan thread alone. On
// an inbound where nearly every route is new, looking up and appending the
// hops is most of the scan's work; the areas share it out.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/area.h"
#include "base/node_address.h"
#include "base/route_numbers.h"

namespace linktrail {

class RouteRecorders {
 public:
  // Starts `threads` recorders for routes of day `runDay`; none when a
  // thread cannot be started (started() is false, and the scan records the
  // routes itself).
  RouteRecorders(int threads, uint32_t runDay);
  RouteRecorders(const RouteRecorders&) = delete;
  RouteRecorders& operator=(const RouteRecorders&) = delete;
  // Stops the recorders without waiting for the routes not yet recorded:
  // the scan ended early, and its records count for nothing.
  ~RouteRecorders();

  bool started() const { return !recorders_.empty(); }
  // Hands over a route for recordRoute (route.h). `area` must outlive the
  // recorders, and nothing else may touch its records until finish().
  void record(Area& area, const NodeAddress& own, const char* path, std::size_t length);
  // Waits until every route handed over is recorded and stops the threads;
  // then throws what stopped a recorder, if anything did.
  void finish();

 private:
  struct Route {
    Area* area;
    NodeAddress own;
    std::size_t path;  // in Batch::paths
    std::size_t length;
  };
  // Routes are handed over in batches, so that a recorder is woken once for
  // many of them.
  struct Batch {
    std::vector<Route> routes;
    std::string paths;
  };
  struct Recorder {
    std::mutex mutex;
    std::condition_variable wake;      // the recorder: a batch came, or stop
    std::condition_variable scanWake;  // the scan: a batch came free
    std::deque<std::unique_ptr<Batch>> queue;
    std::vector<std::unique_ptr<Batch>> spare;
    std::unique_ptr<Batch> filling;  // the scan thread's
    RouteNumbers numbers;            // the recorder thread's
    bool waiting = false;
    bool scanWaiting = false;
    bool stop = false;
    std::exception_ptr failure;
    std::thread thread;
  };

  void recorderLoop(Recorder& recorder) const;
  static void handOver(Recorder& recorder);
  void stopAll(bool dropQueued);

  uint32_t runDay_;
  std::vector<std::unique_ptr<Recorder>> recorders_;  // all started
};

}  // namespace linktrail

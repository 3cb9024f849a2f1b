// The scan's recorder threads: the routes the scan thread has taken are
// recorded into their areas' records on threads of their own, each area always
// by the same thread and its routes in the order they were taken, so every
// area ends with the records it would have had from the scan thread alone. On
// an inbound where nearly every route is new, looking up and appending the
// hops is most of the scan's work; the areas share it out. A recorder that
// fails stops, and the scan throws its failure.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/area.h"
#include "base/node_address.h"
#include "base/route_numbers.h"
#include "lib/mutex_lock.h"
#include "lib/thread_annotations.h"
#include "lib/thread_role.h"
#include "lib/worker_threads.h"
#include "route/route.h"

namespace linktrail {

// How the routes go to a recorder: in batches, so that a recorder is woken
// once for many of them, and through a queue of a few batches, so that the
// memory of routes in flight stays small however many messages come. The
// defaults are the run's; the tests make them small.
struct RecorderSizes {
  std::size_t batchRoutes = 1024;       // a batch is handed over at this many routes
  std::size_t batchBytes = 128u << 10;  // or this many bytes of route text
  std::size_t queuedBatches = 4;        // full batches queued, at most; the scan waits beyond
};

// What a recorder calls for each route, and how the recorders are started:
// recordRoute and startThread in a run; the tests put faults in their place.
struct RecorderHooks {
  using Record = void (*)(RouteNumbers& numbers, Area& area, const NodeAddress& own,
                          const char* path, std::size_t pathLength, uint32_t runDay);
  Record record = recordRoute;
  ThreadStarter start = startThread;
};

class RouteRecorders {
 public:
  // Starts `threads` recorders for routes of day `runDay`; none when a
  // thread cannot be started (started() is false, and the scan records the
  // routes itself).
  RouteRecorders(int threads, uint32_t runDay, const RecorderSizes& sizes = {},
                 const RecorderHooks& hooks = {});
  RouteRecorders(const RouteRecorders&) = delete;
  RouteRecorders& operator=(const RouteRecorders&) = delete;
  // Stops the recorders without waiting for the routes not yet recorded:
  // the scan ended early, and its records count for nothing.
  ~RouteRecorders();

  bool started() const { return !recorders_.empty(); }
  // Hands over a route for recordRoute (route.h). `area` must outlive the
  // recorders, and nothing else may touch its records until finish(). Throws
  // what stopped the area's recorder, when it stopped.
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
  struct Batch {
    std::vector<Route> routes;
    std::string paths;
  };
  struct Recorder {
    ThreadRole side;      // the recorder thread
    ThreadRole scanSide;  // the scan thread
    std::unique_ptr<Batch> filling GUARDED_BY(scanSide);
    RouteNumbers numbers GUARDED_BY(side);

    Mutex mutex;
    std::condition_variable wake;      // the recorder: a batch came, or stop
    std::condition_variable scanWake;  // the scan: a batch came free, or the recorder failed
    std::deque<std::unique_ptr<Batch>> queue GUARDED_BY(mutex);
    std::vector<std::unique_ptr<Batch>> spare GUARDED_BY(mutex);
    bool waiting GUARDED_BY(mutex) = false;
    bool scanWaiting GUARDED_BY(mutex) = false;
    bool stop GUARDED_BY(mutex) = false;
    std::exception_ptr failure GUARDED_BY(mutex);  // what stopped the recorder
    std::thread thread;
  };

  void recorderLoop(Recorder& recorder);
  // The next batch queued for the recorder, waiting for one; null once it is
  // stopped and nothing is left.
  static std::unique_ptr<Batch> nextBatch(Recorder& recorder);
  // Queues the batch being filled, waiting while `queuedBatches` are queued.
  static void handOver(Recorder& recorder, std::size_t queuedBatches) REQUIRES(recorder.scanSide);
  void stopAll(bool dropQueued);

  const uint32_t runDay_;
  const RecorderSizes sizes_;
  const RecorderHooks::Record record_;
  std::vector<std::unique_ptr<Recorder>> recorders_;  // all started
};

}  // namespace linktrail

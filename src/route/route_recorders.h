// The scan's recorder threads: the routes the scan thread has taken are
// recorded into their areas' records on threads of their own, each area by
// one thread at a time and its routes in the order they were taken, so every
// area ends with the records it would have had from the scan thread alone. On
// an inbound where nearly every route is new, looking up and appending the
// hops is most of the scan's work; the areas share it out. Areas are handed
// out by the work measured on them, not by a fixed hash: a recorder with
// nothing to do takes waiting areas from the most loaded one, so one busy
// area holds up only itself. A recorder that fails stops them all, and the
// scan throws its failure.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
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

// How the routes go to the recorders: in hand-overs of many routes, so that a
// recorder is woken once for many of them, and with a bound on the routes
// handed over and not yet taken up, so that the memory of routes in flight
// stays small however many messages come. The defaults are the run's; the
// tests make them small.
struct RecorderSizes {
  std::size_t batchRoutes = 4096;       // a hand-over at this many routes, all areas together
  std::size_t batchBytes = 512u << 10;  // or this many bytes of route text
  std::size_t queuedBatches = 4;        // hand-overs' worth waiting, at most; the scan waits beyond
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
  // what stopped a recorder, when one stopped.
  void record(Area& area, const NodeAddress& own, const char* path, std::size_t length);
  // Waits until every route handed over is recorded and stops the threads;
  // then throws what stopped a recorder, if anything did.
  void finish();

  // How the areas went round, for the tests: the areas a recorder took
  // from another one's list, and the areas recorded by more than one thread.
  struct Tally {
    std::size_t taken = 0;
    std::size_t moved = 0;
  };
  Tally tally();

 private:
  struct Route {
    uint32_t area;  // in areas_
    NodeAddress own;
    std::size_t path;  // in Batch::paths
    std::size_t length;
  };
  // The routes of one hand-over, of all areas in the order they were taken,
  // and where each area's routes are: `order` holds their places area by
  // area. Read-only once handed over, until every area's piece is recorded.
  struct Batch {
    std::vector<Route> routes;
    std::string paths;
    std::vector<uint32_t> order;
    std::size_t pieces = 0;  // not yet recorded; under mutex_
  };
  // One area's routes of a batch: order[begin, end).
  struct Piece {
    Batch* batch;
    uint32_t begin;
    uint32_t end;
  };
  // An area as the recorders see it. It is on the list of its home recorder
  // (`listed`) while it has pieces waiting and no recorder records it
  // (`busy`); its marks of routes recorded today are of the home's numbering.
  struct Waiting {
    Area* area = nullptr;
    std::vector<Piece> pieces;  // oldest first
    std::size_t bytes = 0;      // of route text in `pieces`
    std::size_t routes = 0;
    int home = -1;  // no recorder yet
    bool listed = false;
    bool busy = false;
    double listedCost = 0;  // what it adds to its home's load while listed
    // The time its routes took so far, per byte of route text.
    double nanos = 0;
    double measuredBytes = 0;
  };
  struct Recorder {
    ThreadRole side;  // the recorder thread
    RouteNumbers numbers GUARDED_BY(side);
    std::condition_variable wake;  // work came, or stop
    std::thread thread;
  };
  // What a recorder's list holds and does, under mutex_.
  struct Load {
    std::deque<std::size_t> listed;                    // areas, as indexes of waiting_
    double cost = 0;                                   // estimated nanoseconds of their routes
    double current = 0;                                // of the areas being recorded
    std::chrono::steady_clock::time_point roundStart;  // when it took them
    bool recording = false;
    bool sleeping = false;
  };

  // An area a recorder took for a round, with what it measured.
  struct Taken {
    std::size_t index = 0;
    Area* area = nullptr;
    std::vector<Piece> pieces;
    double bytes = 0;
    double nanos = 0;
  };

  void recorderLoop(int me);
  // Recorder `me` takes the area off the lists and becomes its home.
  void take(int me, std::size_t index, Taken& into) REQUIRES(mutex_);
  // A round of recorder `me`: the areas it takes into taken[0, count), as
  // many as it returns, 0 when it is to stop; their routes recorded and
  // measured, one area after another; and the areas given back.
  std::size_t startRound(int me, MutexLock& lock, std::vector<Taken>& taken) REQUIRES(mutex_);
  void recordArea(Recorder& recorder, Taken& area) const REQUIRES(recorder.side);
  void endRound(int me, std::vector<Taken>& taken, std::size_t count) REQUIRES(mutex_);
  // The area recorder `me` is to record next, taken off a list; npos when it
  // has none and may stop.
  std::size_t nextArea(int me, MutexLock& lock) REQUIRES(mutex_);
  // Whether another recorder may take an area from recorder v's list, and
  // where on it the area is that it takes.
  bool takeable(int v) const REQUIRES(mutex_);
  std::size_t toTake(int v) const REQUIRES(mutex_);
  double costOf(const Waiting& waiting, std::size_t bytes) const REQUIRES(mutex_);
  void list(std::size_t index) REQUIRES(mutex_);
  // Wakes the sleeping recorders that have work now, their own or another's.
  void wakeIdle() REQUIRES(mutex_);
  // Hands the areas filled so far to the recorders, waiting while too many
  // routes wait for them.
  void handOver() REQUIRES(scanSide_);
  // A batch to fill: one recorded whole, or a new one.
  Batch* nextBatch() REQUIRES(mutex_);
  void stopAll(bool dropQueued);

  const uint32_t runDay_;
  const RecorderSizes sizes_;
  const RecorderHooks::Record record_;

  ThreadRole scanSide_;                             // the scan thread
  Batch* filling_ GUARDED_BY(scanSide_) = nullptr;  // of batches_
  std::vector<Area*> areas_ GUARDED_BY(scanSide_);  // in the order first met
  std::unordered_map<const Area*, uint32_t> indexOf_ GUARDED_BY(scanSide_);
  // Per area, for the batch being filled: its routes, their bytes, and
  // where its piece begins; the areas with routes in it.
  std::vector<uint32_t> counts_ GUARDED_BY(scanSide_);
  std::vector<std::size_t> bytes_ GUARDED_BY(scanSide_);
  std::vector<uint32_t> begins_ GUARDED_BY(scanSide_);
  std::vector<uint32_t> dirty_ GUARDED_BY(scanSide_);
  const Area* lastArea_ GUARDED_BY(scanSide_) = nullptr;
  uint32_t lastIndex_ GUARDED_BY(scanSide_) = 0;

  Mutex mutex_;
  std::condition_variable scanWake_;  // the scan: routes were taken up, or a recorder failed
  std::vector<Waiting> waiting_ GUARDED_BY(mutex_);  // as areas_, grown at hand-overs
  std::vector<Load> loads_ GUARDED_BY(mutex_);       // one per recorder
  std::vector<std::unique_ptr<Batch>> batches_ GUARDED_BY(mutex_);  // every batch made
  std::vector<Batch*> spare_ GUARDED_BY(mutex_);     // of those, the ones recorded whole
  std::size_t queuedRoutes_ GUARDED_BY(mutex_) = 0;  // handed over, not yet taken up
  std::size_t queuedBytes_ GUARDED_BY(mutex_) = 0;
  double nanos_ GUARDED_BY(mutex_) = 0;  // of all routes recorded so far
  double measuredBytes_ GUARDED_BY(mutex_) = 0;
  Tally tally_ GUARDED_BY(mutex_);
  bool scanWaiting_ GUARDED_BY(mutex_) = false;
  bool stop_ GUARDED_BY(mutex_) = false;           // record what is handed over, then end
  bool drop_ GUARDED_BY(mutex_) = false;           // end now
  std::exception_ptr failure_ GUARDED_BY(mutex_);  // what stopped a recorder

  std::vector<std::unique_ptr<Recorder>> recorders_;  // all started
};

}  // namespace linktrail

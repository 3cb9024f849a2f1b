// The recorder threads; see route_recorders.h.
//
// Each recorder has a queue of its own, bounded to a few batches. The scan
// wakes a recorder only when it hands over a batch while the recorder sleeps,
// and a recorder wakes the scan only when the scan waits for a free batch.
#include "route/route_recorders.h"

#include <system_error>
#include <utility>

namespace linktrail {

namespace {

// Areas are Area objects in the table's nodes: their addresses are spread
// over the heap in steps of the node size, so they are mixed before picking.
std::size_t recorderOf(const Area& area, std::size_t count) {
  const uint64_t h =
      static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&area) >> 4) * 0x9E3779B97F4A7C15ull;
  return static_cast<std::size_t>(h >> 32) % count;
}

}  // namespace

RouteRecorders::RouteRecorders(int threads, uint32_t runDay, const RecorderSizes& sizes,
                               const RecorderHooks& hooks)
    : runDay_(runDay), sizes_(sizes), record_(hooks.record) {
  try {
    for (int k = 0; k < threads; ++k) {
      auto recorder = std::make_unique<Recorder>();
      Recorder& r = *recorder;
      recorders_.push_back(std::move(recorder));
      r.thread = hooks.start([this, &r] { recorderLoop(r); });
    }
  } catch (const std::system_error&) {
    // Not every recorder could be started: the scan records alone after all.
    stopAll(true);
    recorders_.clear();
  } catch (...) {
    stopAll(true);
    throw;
  }
}

RouteRecorders::~RouteRecorders() {
  stopAll(true);
}

void RouteRecorders::stopAll(bool dropQueued) {
  stopAndJoin(recorders_, [dropQueued](Recorder& recorder) {
    MutexLock lock(recorder.mutex);
    if (dropQueued) recorder.queue.clear();
    recorder.stop = true;
    recorder.wake.notify_one();
  });
}

void RouteRecorders::record(Area& area, const NodeAddress& own, const char* path,
                            std::size_t length) {
  Recorder& recorder = *recorders_[recorderOf(area, recorders_.size())];
  recorder.scanSide.claim();
  if (!recorder.filling) recorder.filling = std::make_unique<Batch>();
  Batch& batch = *recorder.filling;
  batch.routes.push_back({&area, own, batch.paths.size(), length});
  batch.paths.append(path, length);
  if (batch.routes.size() >= sizes_.batchRoutes || batch.paths.size() >= sizes_.batchBytes)
    handOver(recorder, sizes_.queuedBatches);
}

void RouteRecorders::handOver(Recorder& recorder, std::size_t queuedBatches) {
  MutexLock lock(recorder.mutex);
  while (!recorder.failure && recorder.queue.size() >= queuedBatches) {
    recorder.scanWaiting = true;
    if (recorder.waiting) recorder.wake.notify_one();
    lock.wait(recorder.scanWake);
    recorder.scanWaiting = false;
  }
  // A recorder that failed takes no more batches.
  if (recorder.failure) std::rethrow_exception(recorder.failure);
  recorder.queue.push_back(std::move(recorder.filling));
  if (recorder.waiting) recorder.wake.notify_one();
  if (!recorder.spare.empty()) {
    recorder.filling = std::move(recorder.spare.back());
    recorder.spare.pop_back();
  }
}

void RouteRecorders::finish() {
  for (auto& recorder : recorders_) {
    recorder->scanSide.claim();
    if (recorder->filling && !recorder->filling->routes.empty())
      handOver(*recorder, sizes_.queuedBatches);
  }
  stopAll(false);
  for (auto& recorder : recorders_) {
    MutexLock lock(recorder->mutex);
    if (recorder->failure) std::rethrow_exception(recorder->failure);
  }
}

std::unique_ptr<RouteRecorders::Batch> RouteRecorders::nextBatch(Recorder& recorder) {
  MutexLock lock(recorder.mutex);
  while (recorder.queue.empty() && !recorder.stop) {
    recorder.waiting = true;
    lock.wait(recorder.wake);
    recorder.waiting = false;
  }
  if (recorder.queue.empty()) return nullptr;
  std::unique_ptr<Batch> batch = std::move(recorder.queue.front());
  recorder.queue.pop_front();
  return batch;
}

void RouteRecorders::recorderLoop(Recorder& recorder) {
  recorder.side.claim();
  try {
    while (std::unique_ptr<Batch> batch = nextBatch(recorder)) {
      for (const Route& route : batch->routes)
        record_(recorder.numbers, *route.area, route.own, batch->paths.data() + route.path,
                route.length, runDay_);
      batch->routes.clear();
      batch->paths.clear();
      MutexLock lock(recorder.mutex);
      recorder.spare.push_back(std::move(batch));
      if (recorder.scanWaiting) recorder.scanWake.notify_one();
    }
  } catch (...) {
    // Out of memory, say: the recorder records nothing more, and the scan
    // throws the failure on its thread, at its next hand-over to this
    // recorder or in finish(), where the run meets it as it always did.
    MutexLock lock(recorder.mutex);
    recorder.failure = std::current_exception();
    if (recorder.scanWaiting) recorder.scanWake.notify_one();
  }
}

}  // namespace linktrail

// The recorder threads; see route_recorders.h.
//
// Each recorder has a queue of its own, bounded to a few batches, so the
// memory of routes in flight stays small however many messages come. The scan
// wakes a recorder only when it hands over a batch while the recorder sleeps,
// and a recorder wakes the scan only when the scan waits for a free batch.
#include "pkt/route_recorders.h"

#include <system_error>
#include <utility>

#include "pkt/route.h"

namespace linktrail {

namespace {

// Full batches queued for one recorder, at most; the scan waits beyond.
constexpr std::size_t kQueuedBatches = 4;
// A batch is handed over at this many routes or bytes of route text.
constexpr std::size_t kBatchRoutes = 1024;
constexpr std::size_t kBatchBytes = 128u << 10;

// Areas are Area objects in the table's nodes: their addresses are spread
// over the heap in steps of the node size, so they are mixed before picking.
std::size_t recorderOf(const Area& area, std::size_t count) {
  const uint64_t h =
      static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&area) >> 4) * 0x9E3779B97F4A7C15ull;
  return static_cast<std::size_t>(h >> 32) % count;
}

}  // namespace

RouteRecorders::RouteRecorders(int threads, uint32_t runDay) : runDay_(runDay) {
  try {
    for (int k = 0; k < threads; ++k) {
      auto recorder = std::make_unique<Recorder>();
      Recorder& r = *recorder;
      recorders_.push_back(std::move(recorder));
      r.thread = std::thread([this, &r] { recorderLoop(r); });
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
  for (auto& recorder : recorders_) {
    std::lock_guard<std::mutex> lock(recorder->mutex);
    if (dropQueued) recorder->queue.clear();
    recorder->stop = true;
    recorder->wake.notify_one();
  }
  for (auto& recorder : recorders_)
    if (recorder->thread.joinable()) recorder->thread.join();
}

void RouteRecorders::record(Area& area, const NodeAddress& own, const char* path,
                            std::size_t length) {
  Recorder& recorder = *recorders_[recorderOf(area, recorders_.size())];
  if (!recorder.filling) recorder.filling = std::make_unique<Batch>();
  Batch& batch = *recorder.filling;
  batch.routes.push_back({&area, own, batch.paths.size(), length});
  batch.paths.append(path, length);
  if (batch.routes.size() >= kBatchRoutes || batch.paths.size() >= kBatchBytes) handOver(recorder);
}

void RouteRecorders::handOver(Recorder& recorder) {
  std::unique_lock<std::mutex> lock(recorder.mutex);
  while (recorder.queue.size() >= kQueuedBatches) {
    recorder.scanWaiting = true;
    if (recorder.waiting) recorder.wake.notify_one();
    recorder.scanWake.wait(lock);
    recorder.scanWaiting = false;
  }
  recorder.queue.push_back(std::move(recorder.filling));
  if (recorder.waiting) recorder.wake.notify_one();
  if (!recorder.spare.empty()) {
    recorder.filling = std::move(recorder.spare.back());
    recorder.spare.pop_back();
  }
}

void RouteRecorders::finish() {
  for (auto& recorder : recorders_)
    if (recorder->filling && !recorder->filling->routes.empty()) handOver(*recorder);
  stopAll(false);
  for (auto& recorder : recorders_)
    if (recorder->failure) std::rethrow_exception(recorder->failure);
}

void RouteRecorders::recorderLoop(Recorder& recorder) const {
  bool failed = false;
  for (;;) {
    std::unique_ptr<Batch> batch;
    {
      std::unique_lock<std::mutex> lock(recorder.mutex);
      while (recorder.queue.empty() && !recorder.stop) {
        recorder.waiting = true;
        recorder.wake.wait(lock);
        recorder.waiting = false;
      }
      if (recorder.queue.empty()) return;  // stopped, and nothing is left
      batch = std::move(recorder.queue.front());
      recorder.queue.pop_front();
    }
    // After a failure (out of memory, say) the rest is not recorded: finish()
    // throws it on the scan thread, where the run meets it as it always did.
    if (!failed) {
      try {
        for (const Route& route : batch->routes)
          recordRoute(recorder.numbers, *route.area, route.own, batch->paths.data() + route.path,
                      route.length, runDay_);
      } catch (...) {
        failed = true;
        std::lock_guard<std::mutex> lock(recorder.mutex);
        recorder.failure = std::current_exception();
      }
    }
    batch->routes.clear();
    batch->paths.clear();
    std::lock_guard<std::mutex> lock(recorder.mutex);
    recorder.spare.push_back(std::move(batch));
    if (recorder.scanWaiting) recorder.scanWake.notify_one();
  }
}

}  // namespace linktrail

// The recorder threads; see route_recorders.h.
//
// The scan fills one batch with the routes of all areas and hands it over
// once it holds enough of them, sorted by area on the way (each area's routes
// in the order taken): one lock for many areas. Each area has a home, the
// recorder that recorded it last, and waits on its home's list, so that its
// marks of routes recorded today keep serving it; a new area goes home to
// the recorder with the least work listed, measured as time per byte of
// route text on the areas recorded so far. A recorder whose list is empty
// takes an area from the list of the most loaded one that cannot start on it
// at once, and becomes its home. While an area is recorded it is on no list,
// and what comes for it meanwhile waits behind it: its routes keep their
// order.
//
// Waking a thread costs a lot on a virtual machine: the scan wakes only
// sleeping recorders that have work now, and a recorder wakes the scan only
// when it waits for room.
#include "route/route_recorders.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <utility>

namespace linktrail {

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// Work waiting behind a recorder, in estimated nanoseconds, from which an
// idle recorder takes an area of it: less costs less than the marks the area
// loses on the move. And the work of a round from which what waits behind it
// is taken whatever it costs, estimated or as long as it runs already: one
// busy area holds up no other.
constexpr double kTakeNanos = 500e3;
constexpr long long kStallNanos = 2'000'000;
// The estimated work a recorder takes off its own list in one round, at
// least one area: a lock for many areas, and the rest left to others.
constexpr double kRoundNanos = 200e3;

}  // namespace

RouteRecorders::RouteRecorders(int threads, uint32_t runDay, const RecorderSizes& sizes,
                               const RecorderHooks& hooks)
    : runDay_(runDay), sizes_(sizes), record_(hooks.record) {
  if (threads <= 0) return;
  {
    MutexLock lock(mutex_);
    loads_.resize(static_cast<std::size_t>(threads));
  }
  // All are there before the first starts: a recorder wakes the others.
  for (int k = 0; k < threads; ++k) recorders_.push_back(std::make_unique<Recorder>());
  try {
    for (int k = 0; k < threads; ++k)
      recorders_[static_cast<std::size_t>(k)]->thread = hooks.start([this, k] { recorderLoop(k); });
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
  {
    MutexLock lock(mutex_);
    if (dropQueued) drop_ = true;
    stop_ = true;
    for (auto& recorder : recorders_) recorder->wake.notify_one();
  }
  for (auto& recorder : recorders_)
    if (recorder->thread.joinable()) recorder->thread.join();
}

void RouteRecorders::record(Area& area, const NodeAddress& own, const char* path,
                            std::size_t length) {
  scanSide_.claim();
  if (&area != lastArea_) {
    const auto [at, added] = indexOf_.try_emplace(&area, static_cast<uint32_t>(areas_.size()));
    if (added) {
      areas_.push_back(&area);
      counts_.push_back(0);
      bytes_.push_back(0);
      begins_.push_back(0);
    }
    lastArea_ = &area;
    lastIndex_ = at->second;
  }
  if (filling_ == nullptr) {
    MutexLock lock(mutex_);
    filling_ = nextBatch();
  }
  Batch& batch = *filling_;
  batch.routes.push_back({lastIndex_, own, batch.paths.size(), length});
  batch.paths.append(path, length);
  if (batch.routes.size() >= sizes_.batchRoutes || batch.paths.size() >= sizes_.batchBytes)
    handOver();
}

double RouteRecorders::costOf(const Waiting& waiting, std::size_t bytes) const {
  // An area not measured yet costs what the others cost on average.
  double perByte = 1;
  if (waiting.measuredBytes > 0)
    perByte = waiting.nanos / waiting.measuredBytes;
  else if (measuredBytes_ > 0)
    perByte = nanos_ / measuredBytes_;
  return perByte * static_cast<double>(bytes);
}

void RouteRecorders::list(std::size_t index) {
  Waiting& w = waiting_[index];
  if (w.home < 0) {
    int best = 0;
    for (int r = 1; r < static_cast<int>(loads_.size()); ++r) {
      const Load& a = loads_[static_cast<std::size_t>(r)];
      const Load& b = loads_[static_cast<std::size_t>(best)];
      if (a.cost + a.current < b.cost + b.current) best = r;
    }
    w.home = best;
  }
  Load& home = loads_[static_cast<std::size_t>(w.home)];
  home.listed.push_back(index);
  w.listed = true;
  w.listedCost = costOf(w, w.bytes);
  home.cost += w.listedCost;
}

bool RouteRecorders::takeable(int v) const {
  const Load& load = loads_[static_cast<std::size_t>(v)];
  // The first area of a recorder that records nothing is the one it takes
  // next.
  if (load.listed.size() <= (load.recording ? 0u : 1u)) return false;
  // An area that goes to another recorder loses its marks there: it goes
  // only when the work behind this recorder is worth it, or the scan is done
  // and the tail is all that is left.
  if (stop_ || (load.recording && (load.current >= static_cast<double>(kStallNanos) ||
                                   std::chrono::steady_clock::now() - load.roundStart >=
                                       std::chrono::nanoseconds(kStallNanos))))
    return true;
  double behind = load.cost;
  if (!load.recording) behind -= waiting_[load.listed.front()].listedCost;
  return behind >= kTakeNanos;
}

std::size_t RouteRecorders::toTake(int v) const {
  const Load& load = loads_[static_cast<std::size_t>(v)];
  // The one that costs most, so that few areas go.
  std::size_t best = load.recording ? 0 : 1;
  for (std::size_t k = best + 1; k < load.listed.size(); ++k)
    if (waiting_[load.listed[k]].listedCost > waiting_[load.listed[best]].listedCost) best = k;
  return best;
}

void RouteRecorders::wakeIdle() {
  std::size_t others = 0;  // recorders another may take an area from
  for (int v = 0; v < static_cast<int>(loads_.size()); ++v)
    if (takeable(v)) ++others;
  for (std::size_t r = 0; r < loads_.size(); ++r) {
    Load& load = loads_[r];
    if (!load.sleeping) continue;
    if (load.listed.empty()) {
      if (others == 0) continue;
      --others;
    }
    load.sleeping = false;  // woken: not to be counted twice
    recorders_[r]->wake.notify_one();
  }
}

RouteRecorders::Batch* RouteRecorders::nextBatch() {
  if (spare_.empty()) {
    batches_.push_back(std::make_unique<Batch>());
    return batches_.back().get();
  }
  Batch* batch = spare_.back();
  spare_.pop_back();
  batch->routes.clear();
  batch->paths.clear();
  return batch;
}

void RouteRecorders::handOver() {
  Batch& batch = *filling_;
  // The routes' places area by area, each area's in the order taken: a
  // recorder reads its area's routes alone.
  for (const Route& route : batch.routes) {
    if (counts_[route.area]++ == 0) dirty_.push_back(route.area);
    bytes_[route.area] += route.length;
  }
  uint32_t begin = 0;
  for (const uint32_t area : dirty_) {
    begins_[area] = begin;
    begin += counts_[area];
  }
  batch.order.resize(batch.routes.size());
  for (uint32_t k = 0; k < batch.routes.size(); ++k)
    batch.order[begins_[batch.routes[k].area]++] = k;
  batch.pieces = dirty_.size();

  MutexLock lock(mutex_);
  const std::size_t maxRoutes = sizes_.queuedBatches * sizes_.batchRoutes;
  const std::size_t maxBytes = sizes_.queuedBatches * sizes_.batchBytes;
  while (!failure_ && (queuedRoutes_ >= maxRoutes || queuedBytes_ >= maxBytes)) {
    scanWaiting_ = true;
    wakeIdle();
    lock.wait(scanWake_);
    scanWaiting_ = false;
  }
  // A recorder that failed takes no more routes.
  if (failure_) std::rethrow_exception(failure_);
  if (waiting_.size() < areas_.size()) {
    const std::size_t known = waiting_.size();
    waiting_.resize(areas_.size());
    for (std::size_t i = known; i < areas_.size(); ++i) waiting_[i].area = areas_[i];
  }
  for (const uint32_t area : dirty_) {
    Waiting& w = waiting_[area];
    const uint32_t end = begins_[area];  // moved on to its end above
    w.pieces.push_back({filling_, end - counts_[area], end});
    w.bytes += bytes_[area];
    w.routes += counts_[area];
    if (w.listed) {
      const double more = costOf(w, bytes_[area]);
      w.listedCost += more;
      loads_[static_cast<std::size_t>(w.home)].cost += more;
    } else if (!w.busy) {
      list(area);
    }
    counts_[area] = 0;
    bytes_[area] = 0;
  }
  dirty_.clear();
  queuedRoutes_ += batch.routes.size();
  queuedBytes_ += batch.paths.size();
  filling_ = nextBatch();
  wakeIdle();
}

void RouteRecorders::finish() {
  scanSide_.claim();
  if (filling_ != nullptr && !filling_->routes.empty()) handOver();
  stopAll(false);
  MutexLock lock(mutex_);
  if (failure_) std::rethrow_exception(failure_);
}

RouteRecorders::Tally RouteRecorders::tally() {
  MutexLock lock(mutex_);
  return tally_;
}

std::size_t RouteRecorders::nextArea(int me, MutexLock& lock) {
  Load& mine = loads_[static_cast<std::size_t>(me)];
  for (;;) {
    if (drop_ || failure_) return kNone;
    if (!mine.listed.empty()) {
      const std::size_t index = mine.listed.front();
      mine.listed.pop_front();
      return index;
    }
    // Another recorder's area, from the one with the most work waiting.
    int victim = -1;
    for (int v = 0; v < static_cast<int>(loads_.size()); ++v) {
      if (v == me || !takeable(v)) continue;
      if (victim < 0 ||
          loads_[static_cast<std::size_t>(v)].cost > loads_[static_cast<std::size_t>(victim)].cost)
        victim = v;
    }
    if (victim >= 0) {
      Load& load = loads_[static_cast<std::size_t>(victim)];
      const std::size_t at = toTake(victim);
      const std::size_t index = load.listed[at];
      load.listed.erase(load.listed.begin() + static_cast<std::ptrdiff_t>(at));
      ++tally_.taken;
      return index;
    }
    // Whatever is listed elsewhere now, its recorder records itself.
    if (stop_) return kNone;
    mine.sleeping = true;
    lock.wait(recorders_[static_cast<std::size_t>(me)]->wake);
    mine.sleeping = false;
  }
}

void RouteRecorders::take(int me, std::size_t index, Taken& into) {
  Waiting& w = waiting_[index];
  Load& mine = loads_[static_cast<std::size_t>(me)];
  loads_[static_cast<std::size_t>(w.home)].cost -= w.listedCost;
  if (w.home != me) {
    if (w.measuredBytes > 0) ++tally_.moved;
    w.home = me;
  }
  mine.current += w.listedCost;
  w.listed = false;
  w.busy = true;
  w.listedCost = 0;
  into.index = index;
  into.area = w.area;
  into.pieces.swap(w.pieces);
  queuedRoutes_ -= w.routes;
  queuedBytes_ -= w.bytes;
  w.routes = 0;
  w.bytes = 0;
}

std::size_t RouteRecorders::startRound(int me, MutexLock& lock, std::vector<Taken>& taken) {
  const std::size_t first = nextArea(me, lock);
  if (first == kNone) return 0;
  Load& mine = loads_[static_cast<std::size_t>(me)];
  mine.recording = true;
  mine.roundStart = std::chrono::steady_clock::now();
  // More of its own list in the same round, up to a share of work that
  // leaves the rest to be taken by others. What waits in the round waits for
  // the areas before it: an area whose cost is not known yet has a round of
  // its own.
  std::size_t count = 0;
  for (std::size_t index = first;;) {
    if (taken.size() <= count) taken.emplace_back();
    const bool known = waiting_[index].measuredBytes > 0;
    take(me, index, taken[count++]);
    if (!known || mine.listed.empty() || mine.current >= kRoundNanos ||
        waiting_[mine.listed.front()].measuredBytes == 0)
      break;
    index = mine.listed.front();
    mine.listed.pop_front();
  }
  if (scanWaiting_) scanWake_.notify_one();
  // Its list may hold more than it can take now.
  wakeIdle();
  return count;
}

void RouteRecorders::recordArea(Recorder& recorder, Taken& area) const {
  const auto start = std::chrono::steady_clock::now();
  area.bytes = 0;
  for (const Piece& piece : area.pieces) {
    const Batch& batch = *piece.batch;
    for (uint32_t k = piece.begin; k < piece.end; ++k) {
      const Route& route = batch.routes[batch.order[k]];
      record_(recorder.numbers, *area.area, route.own, batch.paths.data() + route.path,
              route.length, runDay_);
      area.bytes += static_cast<double>(route.length);
    }
  }
  area.nanos = static_cast<double>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
          .count());
}

void RouteRecorders::endRound(int me, std::vector<Taken>& taken, std::size_t count) {
  Load& mine = loads_[static_cast<std::size_t>(me)];
  mine.current = 0;
  mine.recording = false;
  for (std::size_t t = 0; t < count; ++t) {
    Taken& area = taken[t];
    Waiting& w = waiting_[area.index];
    w.nanos += area.nanos;
    w.measuredBytes += area.bytes;
    nanos_ += area.nanos;
    measuredBytes_ += area.bytes;
    w.busy = false;
    for (const Piece& piece : area.pieces)
      if (--piece.batch->pieces == 0) spare_.push_back(piece.batch);
    area.pieces.clear();
    // What came for the area meanwhile waits on this recorder's list.
    if (!w.pieces.empty()) list(area.index);
  }
}

void RouteRecorders::recorderLoop(int me) {
  Recorder& recorder = *recorders_[static_cast<std::size_t>(me)];
  recorder.side.claim();
  std::vector<Taken> taken;  // the areas of one round, reused
  try {
    for (;;) {
      std::size_t count = 0;
      {
        MutexLock lock(mutex_);
        count = startRound(me, lock, taken);
      }
      if (count == 0) return;
      for (std::size_t t = 0; t < count; ++t) recordArea(recorder, taken[t]);
      MutexLock lock(mutex_);
      endRound(me, taken, count);
    }
  } catch (...) {
    // Out of memory, say: no recorder records anything more, and the scan
    // throws the failure on its thread, at its next hand-over or in
    // finish(), where the run meets it as it always did.
    MutexLock lock(mutex_);
    if (!failure_) failure_ = std::current_exception();
    if (scanWaiting_) scanWake_.notify_one();
    for (auto& other : recorders_) other->wake.notify_one();
  }
}

}  // namespace linktrail

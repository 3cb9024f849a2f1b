// The recorder threads on the paths a busy node takes: batches and a queue of
// one or two, so that a few routes fill the queue and the batches come back
// for reuse; an area whose routes take long while the others wait; a
// recorder that fails, and threads that cannot be started. Every area must
// end with the records that recordRoute on one thread gives it.
#include "route/route_recorders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <new>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "app/driver.h"
#include "support/run_fixture.h"

namespace linktrail {
namespace {

constexpr uint32_t kDay = 2461000;
constexpr int kAreas = 7;

struct Taken {
  int area;
  NodeAddress own;
  std::string path;
};

// Routes over a few areas as a scan takes them: some repeat, some are new,
// of different lengths (up to 13 characters), and the areas take turns
// unevenly.
std::vector<Taken> takenRoutes(int count) {
  std::vector<Taken> routes;
  for (int i = 0; i < count; ++i) {
    std::ostringstream path;
    path << "5020/" << 2 + i % 11;
    for (int hop = 0; hop < i % 3; ++hop) path << " " << 30 + (i * 7 + hop) % 13;
    routes.push_back({(i * i + i / 3) % kAreas, {5020, 1 + i % 2}, path.str()});
  }
  return routes;
}

// An area's records as one comparable text: every hop and its day.
std::string recordsOf(const Area& area) {
  std::ostringstream text;
  for (const link& r : area.records)
    text << r.fromNet << "/" << r.fromNode << ">" << r.toNet << "/" << r.toNode << "@" << r.lastSeen
         << " ";
  text << (area.changed ? "changed" : "unchanged");
  return text.str();
}

std::vector<std::string> recordedAlone(const std::vector<Taken>& routes) {
  std::deque<Area> areas(kAreas);
  RouteNumbers numbers;
  for (const Taken& t : routes)
    recordRoute(numbers, areas[static_cast<std::size_t>(t.area)], t.own, t.path.data(),
                t.path.size(), kDay);
  std::vector<std::string> records;
  for (const Area& area : areas) records.push_back(recordsOf(area));
  return records;
}

// The batches the recorders have recorded, told apart by the memory of their
// route text where every batch holds one route: texts this short stay inside
// the batch, so a batch that is reused keeps its address.
std::mutex batchesLock;
std::set<const char*> batchesSeen;

void recordAndNoteBatch(RouteNumbers& numbers, Area& area, const NodeAddress& own, const char* path,
                        std::size_t length, uint32_t runDay) {
  {
    const std::lock_guard<std::mutex> hold(batchesLock);
    batchesSeen.insert(path);
  }
  recordRoute(numbers, area, own, path, length, runDay);
}

struct Recorded {
  std::vector<std::string> records;
  std::size_t batches = 0;
};

Recorded recordedBy(int threads, const RecorderSizes& sizes, const std::vector<Taken>& routes) {
  std::deque<Area> areas(kAreas);
  {
    const std::lock_guard<std::mutex> hold(batchesLock);
    batchesSeen.clear();
  }
  RouteRecorders recorders(threads, kDay, sizes, {recordAndNoteBatch});
  EXPECT_TRUE(recorders.started());
  for (const Taken& t : routes)
    recorders.record(areas[static_cast<std::size_t>(t.area)], t.own, t.path.data(), t.path.size());
  recorders.finish();
  Recorded r;
  for (const Area& area : areas) r.records.push_back(recordsOf(area));
  const std::lock_guard<std::mutex> hold(batchesLock);
  r.batches = batchesSeen.size();
  return r;
}

TEST(RouteRecorders, SmallBatchesAndQueuesGiveTheRecordsOfOneThread) {
  const std::vector<Taken> routes = takenRoutes(600);
  const std::vector<std::string> alone = recordedAlone(routes);
  const struct {
    int threads;
    RecorderSizes sizes;
  } cases[] = {
      {1, {1, 1u << 20, 1}},  // every route a batch, the queue full after one
      {1, {2, 1u << 20, 2}},
      {2, {1, 1u << 20, 1}},
      {3, {2, 1u << 20, 1}},
      {2, {1024, 1, 2}},  // a batch at every route by its bytes
      {3, {1024, 24, 1}},
      {2, {1024, 128u << 10, 4}},  // one batch, in finish()
      {4, {7, 1u << 20, 2}},       // areas split over batches unevenly
      {6, {}},                     // the run's sizes
  };
  for (const auto& c : cases) {
    std::ostringstream out;
    out << c.threads << " threads, batches of " << c.sizes.batchRoutes << " routes or "
        << c.sizes.batchBytes << " bytes, queue of " << c.sizes.queuedBatches;
    const std::string what = out.str();
    const Recorded r = recordedBy(c.threads, c.sizes, routes);
    EXPECT_EQ(r.records, alone) << what;
    // Batches come back to the scan for reuse: per recorder, no more than
    // the queued ones, the one being recorded and the one being filled.
    if (c.sizes.batchRoutes == 1 || c.sizes.batchBytes == 1) {
      EXPECT_LE(r.batches, static_cast<std::size_t>(c.threads) * (c.sizes.queuedBatches + 2))
          << what;
    }
  }
}

// One area whose routes take long: its recorder holds on to the first of
// them until every route of the other areas is recorded, which the other
// recorders must do meanwhile, taking the areas waiting behind it. Ten
// seconds without them end the wait, and the test fails.
struct SlowArea {
  const Area* area = nullptr;
  std::atomic<int> othersRecorded{0};
  int others = 0;
  std::atomic<bool> gaveUp{false};
};
SlowArea slow;

void recordSlowly(RouteNumbers& numbers, Area& area, const NodeAddress& own, const char* path,
                  std::size_t length, uint32_t runDay) {
  if (&area == slow.area) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (slow.othersRecorded.load() < slow.others) {
      if (std::chrono::steady_clock::now() > end) {
        slow.gaveUp = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    slow.area = nullptr;  // its later routes are quick
  } else if (slow.area != nullptr) {
    ++slow.othersRecorded;
  }
  recordRoute(numbers, area, own, path, length, runDay);
}

TEST(RouteRecorders, AnAreaThatTakesLongHoldsUpNoOther) {
  // Whole hand-overs: none waits for finish().
  const std::vector<Taken> routes = takenRoutes(43 * kAreas);
  for (int threads : {2, 3}) {
    // A first hand-over of one route of every area gives each a home, the
    // slow area's last; the rest follows in hand-overs of kAreas routes.
    std::vector<Taken> order;
    std::vector<bool> first(kAreas, true);
    for (int area : {1, 2, 3, 4, 5, 6, 0})
      for (const Taken& t : routes)
        if (t.area == area) {
          order.push_back(t);
          break;
        }
    for (std::size_t i = 0; i < routes.size(); ++i) {
      const std::size_t area = static_cast<std::size_t>(routes[i].area);
      if (first[area]) {
        first[area] = false;
      } else {
        order.push_back(routes[i]);
      }
    }
    std::deque<Area> areas(kAreas);
    slow.area = &areas[0];
    slow.othersRecorded = 0;
    slow.others = static_cast<int>(
        std::count_if(routes.begin(), routes.end(), [](const Taken& t) { return t.area != 0; }));
    slow.gaveUp = false;
    RouteRecorders recorders(threads, kDay, {kAreas, 1u << 20, 1u << 20}, {recordSlowly});
    for (std::size_t i = 0; i < order.size(); ++i) {
      const Taken& t = order[i];
      recorders.record(areas[static_cast<std::size_t>(t.area)], t.own, t.path.data(),
                       t.path.size());
      // The slow area has held its recorder for a while when the others'
      // routes come, some of them listed behind it.
      if (i + 1 == kAreas) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The others are recorded before the scan is done.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (slow.othersRecorded.load() < slow.others && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const RouteRecorders::Tally tally = recorders.tally();
    recorders.finish();
    EXPECT_FALSE(slow.gaveUp.load()) << threads << " threads";
    EXPECT_GE(tally.taken, 1u) << threads << " threads";
    std::vector<std::string> records;
    for (const Area& area : areas) records.push_back(recordsOf(area));
    EXPECT_EQ(records, recordedAlone(routes)) << threads << " threads";
  }
}

// The recorder fault: the route numbered failAt (counted over all recorders)
// fails, out of memory or with a failure of its own, once the scan has begun
// to hand over route waitFor - 1. With one recorder, batches of one route, a
// queue of one and waitFor failAt + 2, the scan fills the queue meanwhile
// and then waits for room in it: the recorder does not wake it while it
// holds the batch that fails.
struct RecorderFault {
  std::atomic<int> recorded{0};
  std::atomic<int> handedOver{0};
  int failAt = 0;
  int waitFor = 0;
  bool noMemory = false;
};
RecorderFault fault;

void recordAndFail(RouteNumbers& numbers, Area& area, const NodeAddress& own, const char* path,
                   std::size_t length, uint32_t runDay) {
  if (fault.recorded.fetch_add(1) == fault.failAt) {
    while (fault.handedOver.load() < fault.waitFor) std::this_thread::yield();
    // Time for the scan to go to sleep in the wait, which the failure ends.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (fault.noMemory) throw std::bad_alloc();
    throw std::runtime_error("the recorder failed");
  }
  recordRoute(numbers, area, own, path, length, runDay);
}

// Hands `routes` to recorders of which one fails at route `failAt`, after
// the scan has begun to hand over route waitFor - 1; where the failure came
// out on the scan thread: "record", "finish" or "" for nowhere.
std::string failureSeen(int threads, const RecorderSizes& sizes, int failAt, int waitFor,
                        const std::vector<Taken>& routes) {
  std::deque<Area> areas(kAreas);
  fault.recorded = 0;
  fault.handedOver = 0;
  fault.failAt = failAt;
  fault.waitFor = waitFor;
  RouteRecorders recorders(threads, kDay, sizes, {recordAndFail});
  try {
    for (const Taken& t : routes) {
      ++fault.handedOver;
      recorders.record(areas[static_cast<std::size_t>(t.area)], t.own, t.path.data(),
                       t.path.size());
    }
  } catch (const std::runtime_error& failure) {
    EXPECT_STREQ(failure.what(), "the recorder failed");
    return "record";
  }
  try {
    recorders.finish();
  } catch (const std::runtime_error& failure) {
    EXPECT_STREQ(failure.what(), "the recorder failed");
    return "finish";
  }
  return "";
}

TEST(RouteRecorders, AFailedRecorderStopsTheScanNeverHangsIt) {
  const std::vector<Taken> routes = takenRoutes(400);
  const int count = static_cast<int>(routes.size());
  for (int failAt : {0, 5, count - 1}) {
    const std::string what = "failing at route " + std::to_string(failAt);
    // Routes that fill no batch: the failure comes out of finish().
    for (int threads : {1, 2})
      EXPECT_EQ(failureSeen(threads, {}, failAt, 0, routes), "finish") << what;
    // A batch at every route and a queue of one: the scan waits for room
    // when the recorder fails, and the failure ends the wait. The last route
    // is handed over before its failure.
    EXPECT_EQ(failureSeen(1, {1, 1u << 20, 1}, failAt, std::min(failAt + 2, count), routes),
              failAt == count - 1 ? "finish" : "record")
        << what;
    // Two recorders: the other records on; the failure comes out all the
    // same.
    const std::string seen = failureSeen(2, {1, 1u << 20, 1}, failAt, 0, routes);
    EXPECT_TRUE(seen == "record" || seen == "finish") << what << ": " << seen;
  }
}

TEST(RouteRecorders, ARecorderOutOfMemoryEndsTheRunWithStatusThree) {
  const std::vector<Taken> routes = takenRoutes(50);
  test::RunFixture f;
  std::deque<Area> areas(kAreas);
  fault.recorded = 0;
  fault.failAt = 3;
  fault.waitFor = 0;
  fault.noMemory = true;
  const int status = guardInternalFailures(f.run, [&] {
    RouteRecorders recorders(2, kDay, {1, 1u << 20, 1}, {recordAndFail});
    for (const Taken& t : routes)
      recorders.record(areas[static_cast<std::size_t>(t.area)], t.own, t.path.data(),
                       t.path.size());
    recorders.finish();
    return 0;
  });
  fault.noMemory = false;
  EXPECT_EQ(status, 3);
  EXPECT_EQ(f.errors(), "Linktrail: internal failure: out of memory\n");
}

TEST(RouteRecorders, WhenAThreadCannotStartTheScanRecordsAlone) {
  for (int canStart : {0, 1, 2, 3}) {
    int starts = 0;
    const ThreadStarter start = [&](std::function<void()> body) {
      if (starts++ == canStart)
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      return std::thread(std::move(body));
    };
    // Those that started are stopped and joined again before the
    // constructor returns.
    RouteRecorders recorders(3, kDay, {}, {recordRoute, start});
    EXPECT_EQ(recorders.started(), canStart >= 3) << canStart;
    recorders.finish();
  }
}

}  // namespace
}  // namespace linktrail

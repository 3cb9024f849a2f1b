// The route view of one area: its records as a graph of systems and feeds,
// the tree of routes drawn from it (the same tree as the .pth report: the
// same order, the same rule for systems met twice) and what looks wrong in
// it: loops, systems fed twice, silent feeds and a quiet area. Built from the
// records in memory only; nothing is stored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/event_file.h"
#include "base/link.h"
#include "base/node_address.h"

namespace linktrail {

inline constexpr std::size_t kNoFeed = static_cast<std::size_t>(-1);
inline constexpr int32_t kDefaultSilentDays = 7;
// A crafted base can hold more loops than there are atoms; the listing stops
// after this many loops per area, or after this many steps of the search, and
// says that it stopped. Which feeds lie on a loop is always known in full.
inline constexpr std::size_t kMaxListedLoops = 64;
inline constexpr std::size_t kLoopSearchSteps = 200000;

struct RouteView {
  // One record: mail of the area passed from systems[from] to systems[to].
  struct Feed {
    std::size_t from = 0;
    std::size_t to = 0;
    uint32_t lastSeen = 0;
    bool onLoop = false;  // on a cycle of the link graph
    bool silent = false;
    bool recorded = false;  // on a loop a message took (addRecordedLoops)
  };
  // A loop a message took, from the event file: the systems along its way,
  // the first again last, its messages and the day of the last.
  struct RecordedLoop {
    std::vector<std::size_t> systems;
    uint32_t messages = 0;
    uint32_t last = 0;
  };
  // One element of the tree: a system, the feed by which it reached its
  // parent (kNoFeed for the root), and its children in drawing order.
  // `repeat` marks a later occurrence of a system whose own feeds hang under
  // its first occurrence.
  struct Place {
    std::size_t system = 0;
    std::size_t feed = kNoFeed;
    bool repeat = false;
    std::vector<std::size_t> children;
  };

  uint32_t runDay = 0;
  int32_t silentDays = kDefaultSilentDays;
  std::vector<NodeAddress> systems;                 // [0] is this node
  std::vector<Feed> feeds;                          // one per record, in stored order
  std::vector<Place> tree;                          // [0] is the root
  std::vector<std::vector<std::size_t>> feedsInto;  // per system, feeds in stored order

  // Health. `loops` are the cycles of the link graph, each the systems
  // along it, first again last: the bases keep single hops, so a cycle is
  // only a guess at a loop. The loops messages took are `recordedLoops`.
  std::vector<std::vector<std::size_t>> loops;
  bool loopsCut = false;  // more cycles than were listed
  std::vector<RecordedLoop> recordedLoops;
  std::vector<std::size_t> fedTwice;     // systems with feeds from two or more systems
  std::vector<std::size_t> silentFeeds;  // feeds not seen for more than silentDays
  bool quiet = false;                    // the newest feed is older than silentDays
  uint32_t newest = 0;

  bool healthy() const {
    return loops.empty() && !loopsCut && recordedLoops.empty() && fedTwice.empty() &&
           silentFeeds.empty() && !quiet;
  }
  // Age in days of a day number; negative for a day after the run's.
  int64_t age(uint32_t day) const { return int64_t{runDay} - int64_t{day}; }
};

// The view of an area rooted at `own`, with ages counted from runDay.
RouteView buildRouteView(const std::vector<link>& records, NodeAddress own, uint32_t runDay,
                         int32_t silentDays);

// Adds the loops of the area's loop events (the same path once, with its
// messages summed) whose hops are all among its records; their feeds are
// marked recorded, and a cycle of the link graph with a hop of one of them
// is no longer listed: the loop explains it.
void addRecordedLoops(RouteView& view, const std::vector<Event>& loops);

}  // namespace linktrail

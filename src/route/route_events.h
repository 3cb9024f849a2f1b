// The events the scan finds (with EventFile): a loop from a message's own
// route, a new feed into this node, a new area. They are gathered on the scan
// thread into the run state, where the save pass appends them to the event
// file; the new feeds come from the areas, which their recorders filled
// without sharing anything. The same loop path in one area counts its
// messages in one event; per area the loops and feeds kept in memory stop at
// the event file's caps, with a count of the rest.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "base/area.h"
#include "base/node_address.h"
#include "route/route_loop.h"
#include "run/run_state.h"

namespace linktrail {

class ScanEvents {
 public:
  // Looks for a loop on the route of a message taken in the area of `key`:
  // `path` (the PATH values joined) and `own`; `text` is the message text
  // after the AREA line, `length` bytes, for its MSGID.
  void noteRoute(RunState& run, const std::string& key, const std::string& packet, const char* text,
                 std::size_t length, const char* path, std::size_t pathLength,
                 const NodeAddress& own);
  // Turns the new feeds the areas gathered into events and empties them.
  void collectFeeds(RunState& run);

 private:
  struct AreaCount {
    std::size_t loops = 0;  // distinct paths kept
    std::size_t leftOut = 0;
    std::size_t leftOutIndex = static_cast<std::size_t>(-1);  // its event in run.events
  };
  void leaveOut(RunState& run, const std::string& key, uint32_t loops, uint32_t feeds);

  LoopFinder finder_;
  std::vector<NodeAddress> loop_;
  std::map<std::string, std::size_t> known_;  // loopKey: the loop's event in run.events
  std::map<std::string, AreaCount, std::less<>> counts_;
};

// An area the scan created or brought back (with EventFile).
void noteNewArea(RunState& run, const std::string& key);

}  // namespace linktrail

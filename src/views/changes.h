// What the views take from the event file (with EventFile): the loops
// messages took, per area, for the health, the trees and the graphs; and the
// changes of the last ChangeDays days as lines for the health summary and
// the page. A line that is no event line is passed over here (-t names it).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "base/event_file.h"
#include "run/run_state.h"

namespace linktrail {

struct RouteEvents {
  bool on = false;                                  // EventFile is set
  std::map<std::string, std::vector<Event>> loops;  // by area key
  std::vector<Event> recent;                        // the last ChangeDays days, oldest first
};

// Reads the event file; a file that cannot be read is reported (status 4)
// and gives no events.
RouteEvents loadRouteEvents(RunState& run);

// One line of a change, e.g. "2026-12-26 21:30 SU.GENERAL: new feed from 5030/7".
std::string changeLine(const Event& event);
// "Changes of the last 7 days: 2" or "...: none".
std::string changesHead(const RunState& run, std::size_t changes);

// "as of 2026-12-26 21:30, node 5020/1": when the views were made.
std::string asOfLine(const RunState& run);

}  // namespace linktrail

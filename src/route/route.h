// Route extraction: turns the PATH kludges of one echomail message into hops
// of its area's path base. The route is the PATH addresses after the last
// SEEN-BY line, followed by this node's own address in the area; each pair of
// neighbours on it is one hop, a `link` record of the area. It comes in two
// steps: takeRoute decides on the scan thread, in the order of the messages,
// whether a prepared route counts (it depends on the last tail examined), and
// recordRoute records it into the area, which may happen on another thread as
// long as each area's routes are recorded in their order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/area.h"
#include "base/node_address.h"
#include "base/route_numbers.h"
#include "route/route_text.h"
#include "run/run_state.h"

namespace linktrail {

// Whether the message whose text and prepared route (prepareRoute) these are
// adds its route to `area`: not when it repeats the last tail examined in the
// area, or its PATH does not fit. Keeps the last tail. `text` runs from the CR
// that ends the AREA line to the message text's terminating zero, at
// text[length].
bool takeRoute(RunState& run, const Area& area, const char* text, std::size_t length,
               const std::vector<std::size_t>& marks, const MessageRoute& route);

// The text takeRoute was given goes away: the last tail it kept is copied
// into the run state.
void keepLastTail(RunState& run);

// Records a route taken: `path` (the PATH values joined) and the own address
// `own`. `numbers` must be the same for every route of
// the area on this day, so that its marks of routes recorded today hold.
void recordRoute(RouteNumbers& numbers, Area& area, const NodeAddress& own, const char* path,
                 std::size_t pathLength, uint32_t runDay);

// recordRoute for a route seen on `day`, not later than `runDay`, as a
// message base's stored message was: a hop's lastSeen moves forward to `day`
// and never back, but a lastSeen after `runDay` is put right. recordRoute is
// this with `day` the run's day.
void recordRouteSeen(RouteNumbers& numbers, Area& area, const NodeAddress& own, const char* path,
                     std::size_t pathLength, uint32_t day, uint32_t runDay);

// Records one hop: refreshes the newest matching record's lastSeen or appends
// a new record, and marks the area changed when anything moved.
void recordHop(Area& area, const NodeAddress& from, const NodeAddress& to, uint32_t runDay);

}  // namespace linktrail

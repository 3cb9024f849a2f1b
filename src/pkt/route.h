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

#include "base/area.h"
#include "base/node_address.h"
#include "base/route_numbers.h"
#include "pkt/packet_walk.h"
#include "run/run_state.h"

namespace linktrail {

// Whether the message whose text and prepared route (prepareRoute) these are
// adds its route to `area`: not when it repeats the last tail examined in the
// area, or its PATH does not fit. Keeps the last tail. `text` runs from the CR
// that ends the AREA line to the message text's terminating zero, at
// text[length].
bool takeRoute(RunState& run, const Area& area, const char* text, std::size_t length,
               const PacketWalk& walk, const MessageRoute& route);

// The text takeRoute was given goes away: the last tail it kept is copied
// into the run state.
void keepLastTail(RunState& run);

// Records a route taken: `path` (the PATH values joined) and the own address
// `own`. A record of a hop into this node that is new puts its feeding
// system into the area's newFeeds. `numbers` must be the same for every route of
// the area on this day, so that its marks of routes recorded today hold.
void recordRoute(RouteNumbers& numbers, Area& area, const NodeAddress& own, const char* path,
                 std::size_t pathLength, uint32_t runDay);

// Records one hop: refreshes the newest matching record's lastSeen or appends
// a new record, and marks the area changed when anything moved. True when it
// appended a record.
bool recordHop(Area& area, const NodeAddress& from, const NodeAddress& to, uint32_t runDay);

}  // namespace linktrail

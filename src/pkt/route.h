// Route extraction: turns the PATH kludges of one echomail message into hops
// of its area's path base. The route is the PATH addresses after the last
// SEEN-BY line, followed by this node's own address in the area; each pair of
// neighbours on it is one hop, a `link` record of the area.
#pragma once

#include <cstddef>

#include "base/area.h"
#include "run/run_state.h"

namespace linktrail {

// `text` runs from the CR that ends the AREA line to the message text's
// terminating zero. Adds or refreshes the area's records; reports nothing.
void addRoute(RunState& run, Area& area, const char* text);
// The same for a text whose zero is known to be at text[length].
void addRoute(RunState& run, Area& area, const char* text, std::size_t length);

// Records one hop: refreshes the newest matching record's lastSeen or appends
// a new record, and marks the area changed when anything moved.
void recordHop(Area& area, const NodeAddress& from, const NodeAddress& to, uint32_t runDay);

}  // namespace linktrail

// Route extraction: turns the PATH kludges of one echomail message into hops
// of its area's path base.
#pragma once

#include "app/run_state.h"
#include "base/area.h"

namespace linktrail {

// `text` runs from the CR that ends the AREA line to the message text's
// terminating zero.
void addRoute(RunState& run, Area& area, const char* text);

}  // namespace linktrail

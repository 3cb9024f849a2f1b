// Area auto-creation: an echo area met in a packet but not configured joins
// the table and gets its AREA line appended to the configuration file.
#pragma once

#include <string>

#include "app/run_state.h"
#include "base/area.h"

namespace linktrail {

// Adds the area of an upper-cased tag from a packet; the table's entry, or
// null when the tag cannot make an area (reported, the message is skipped).
Area* autoAddArea(RunState& run, const std::string& tag);

}  // namespace linktrail

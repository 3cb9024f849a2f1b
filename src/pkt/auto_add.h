// Area auto-creation: an echo area met in a packet but not configured joins
// the table and gets its AREA line appended to the configuration file. The tag
// comes from any system of the network and names files in the data
// directory, so a tag that cannot safely do that is reported and skipped.
#pragma once

#include <string>

#include "base/area.h"
#include "run/run_state.h"

namespace linktrail {

// Adds the area of an upper-cased tag from a packet (named in reports); the
// table's entry, or null when the tag cannot make an area (reported on the
// error stream and in the log; the message is skipped).
Area* autoAddArea(RunState& run, const std::string& tag, const std::string& packet = {});

// Why a tag cannot name an area, in words for the report, or null when it
// can. A tag is checked as the area key it gives (blanks around it are
// dropped, as the Area statement does).
const char* tagProblem(const std::string& tag);

}  // namespace linktrail

// Area auto-creation: an echo area met in a packet or a message base but not
// configured joins the table and gets its AREA line appended to the
// configuration file. Its echo tag comes from any system of the network and
// its key names files in the data directory, so a key that cannot safely do
// that is reported and skipped.
#pragma once

#include <string>

#include "base/area.h"
#include "run/run_state.h"

namespace linktrail {

// Adds the area of a key the scan did not find in the table (a packet's echo
// tag in capitals, blanks around it included; `packet` names the packet in
// reports). The table's entry, or null when the key cannot make an area
// (reported on the error stream and in the log; the message is skipped).
Area* autoAddArea(RunState& run, const std::string& scannedKey, const std::string& packet = {});

// The area that takes the routes of a message of `key`: the table's entry or
// a new one (autoAddArea), its base loaded when first met. A base that
// cannot be read is reported once, at its load, and the area is returned
// with its readStatus telling so: routes added to it would be saved over
// the base. Null when the key cannot make an area.
Area* routeArea(RunState& run, const std::string& key, const std::string& source);

// Why a scanned key cannot name an area, in words for the report, or null
// when it can. It is checked as the key its Area statement gives (blanks
// around it are dropped, as the statement's words are).
const char* keyProblem(const std::string& scannedKey);

}  // namespace linktrail

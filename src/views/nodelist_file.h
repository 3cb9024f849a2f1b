// The nodelist a run's views take their names from: of the files that match
// the Nodelist setting, the one written last, opened only when it is a
// regular file and read for the systems the views show. What goes wrong is
// reported, and the views are shown without names.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "run/config.h"
#include "run/run_state.h"
#include "views/nodelist.h"

namespace linktrail {

// Reads the entries of the systems `nodelist` wants from the nodelist the
// setting names; false (reported) when the setting names none, or the file
// is not a regular file, not a nodelist or cannot be read.
bool loadNodelist(RunState& run, Nodelist& nodelist);

// The file a Nodelist setting names: with a wildcard, the newest of the
// matching files whose name ends in a day number (".NNN", digits only), so
// that archives and other files beside them are passed over; without one,
// the file itself. Nothing when no file qualifies.
std::optional<std::string> chooseNodelist(const std::string& setting);

// True for a name whose extension is a day number of three digits.
bool isDayNumbered(const std::string& name);

// The zone whose entries the views prefer: the Nodelist statement's, else
// the Address statement's, else 0 (the first zone that lists this node).
int32_t nodelistZone(const RunState& run);

// The findings of -t on the Nodelist setting, read from line `line`: a
// setting that names no nodelist, one that cannot be read, is no nodelist
// or lists no system.
void checkNodelist(const RunState& run, int line, std::vector<ConfigFinding>* findings);

}  // namespace linktrail

// The nodelist a run's views take their names from: of the files that match
// the Nodelist setting, the one written last, opened only when it is a
// regular file and read for the systems the views show. What goes wrong is
// reported, and the views are shown without names.
#pragma once

#include "run/run_state.h"
#include "views/nodelist.h"

namespace linktrail {

// Reads the entries of the systems `nodelist` wants from the nodelist the
// setting names; false (reported) when the setting names none, or the file
// is not a regular file, not a nodelist or cannot be read.
bool loadNodelist(RunState& run, Nodelist& nodelist);

}  // namespace linktrail

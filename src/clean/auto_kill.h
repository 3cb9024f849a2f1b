// The rewrite of the configuration file when areas died in the clean pass:
// their AREA lines are commented out or dropped, the old text is kept as a
// backup, and a failed step never costs the configuration file.
#pragma once

#include <string>
#include <vector>

#include "run/config_rewrite.h"
#include "run/run_state.h"

namespace linktrail {

// Rewrites the configuration file through its "$$$" twin: every AREA line of
// a dead area is commented out (dropped with NoComment) and counted in
// killAreaCount. The old text is kept under the "bak" name, and at every
// moment the configuration file holds either its old or its new text; a
// failure that keeps the old text is reported on the error stream.
void autoKill(RunState& run, const std::vector<std::string>& deadAreas,
              ReplaceOperation replace = replaceFile);

}  // namespace linktrail

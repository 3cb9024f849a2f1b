// The configuration file: eight keywords set the run's settings and Area
// statements (area_statement.h) declare the echo areas. Keywords are matched
// over their length at the start of a line without regard to case; ";" or "#"
// in the first column makes a comment; anything else is ignored.
#pragma once

#include <cstdio>

#include "run/run_state.h"

namespace linktrail {

// Reads the whole file into the settings and the area table. A malformed Area
// statement raises TextFailure and ends the reading there.
void readConfig(RunState& run, FILE* file);

}  // namespace linktrail

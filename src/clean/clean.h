// The clean pass: ages every base (writing only those that lost records), deletes the files of
// areas left without records, sweeps empty base files and has the dead areas commented out of the
// configuration file (auto_kill.h).
#pragma once

#include <string>

#include "run/run_state.h"

namespace linktrail {

// "Clean ptb files: ", one "." per area of the table as its base is aged, the
// sweep, the rewrite of the configuration file when an area died, a line end.
void cleanBases(RunState& run);

// Deletes the zero-length "*.ptb" files of the data directory (not of its
// subdirectories), also those of areas the table does not know.
void sweepEmptyBases(const std::string& dataDir);

}  // namespace linktrail

// The clean pass: ages every base, deletes the files of areas left without
// records, sweeps empty base files and comments the dead areas out of the
// configuration file.
#pragma once

#include <string>
#include <vector>

#include "lib/file_system.h"
#include "run/run_state.h"

namespace linktrail {

// "Clean ptb files: ", one "." per area of the table as its base is aged, the
// sweep, the rewrite of the configuration file when an area died, a line end.
void cleanBases(RunState& run);

// Deletes the zero-length "*.ptb" files of the data directory (not of its
// subdirectories), also those of areas the table does not know.
void sweepEmptyBases(const std::string& dataDir);

// How the rewritten configuration takes the old one's place: 0 on success.
using ReplaceOperation = int (*)(const char* from, const char* to);

// Rewrites the configuration file through its "$$$" twin: every AREA line of
// a dead area is commented out (dropped with NoComment) and counted in
// killAreaCount. The old text is kept under the "bak" name, and at every
// moment the configuration file holds either its old or its new text; a
// failure that keeps the old text is reported on the error stream.
void autoKill(RunState& run, const std::vector<std::string>& deadAreas,
              ReplaceOperation replace = replaceFile);

}  // namespace linktrail

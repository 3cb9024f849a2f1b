// The build pass: for every area whose key matches the build mask, the tree
// of its routes drawn into DataDir + tag + ".pth" with CP437 box characters.
#pragma once

#include <string>

#include "base/area.h"
#include "run/run_state.h"

namespace linktrail {

// "Build pth files: ", one "." per matching area, a line end.
void buildReports(RunState& run);

// Writes the report of one area (loading its base if needed); no file for an
// area without records.
void writeReport(RunState& run, const std::string& key, Area& area);

}  // namespace linktrail

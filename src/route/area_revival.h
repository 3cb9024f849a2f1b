// A killed area that gets mail again: the clean pass commented its AREA line
// out ("; Autokilled at ..." and "; AREA ..."), and the area comes back with
// that statement, its keep time and its own address as the sysop wrote them,
// instead of a new line with the Default keep time.
#pragma once

#include <optional>
#include <string>

#include "base/area.h"
#include "run/run_state.h"

namespace linktrail {

// The last statement of area `key` that the clean pass commented out in the
// configuration file, read as the configuration reader reads an Area
// statement, and which of the area's killed statements it is (they are
// counted from 1 in the order of the file).
struct KilledArea {
  Area area;
  int which = 0;
};

// Nothing when there is none or it no longer reads as an Area statement.
std::optional<KilledArea> killedArea(const RunState& run, const std::string& key);

// Brings statement `which` of those killedArea counted back into the
// configuration file (the comment of its kill goes, the statement loses its
// "; "), through the same safe rewrite as the clean pass. False, with the
// failure reported, when the file keeps its old text.
bool reviveAreaLine(RunState& run, const std::string& key, int which);

// The line of the log and the console that names a revived area, in the
// columns of the log's "Create new area" line.
std::string revivedAreaLine(const std::string& key);

}  // namespace linktrail

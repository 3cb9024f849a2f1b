// The clean pass: ages every base, deletes the files of areas left without
// records, sweeps empty base files and comments the dead areas out of the
// configuration file.
#pragma once

#include "app/run_state.h"

namespace linktrail {

// "Clean ptb files: ", one "." per area of the table, a line end.
void cleanBases(RunState& run);

}  // namespace linktrail

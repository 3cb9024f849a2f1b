// The program's options, its usage text and its version line.
#pragma once

#include "run/run_state.h"

namespace linktrail {

extern const char kUsageText[];
extern const char kVersionLine[];

// Thrown by the program's option error handlers once the usage text is
// printed; the driver ends the run with exit status 1.
struct UsageExit {};

// Parses the command line into the run state's cfgFile, buildMask, doClean
// noScan and testConfig; -v prints the version line and parsing goes on.
void parseCommandLine(RunState& run, int argc, const char* const* argv);

}  // namespace linktrail

// The program's options, its usage text and its version line.
#pragma once

#include "run/exit_status.h"
#include "run/run_state.h"

namespace linktrail {

extern const char kUsageText[];
extern const char kVersionLine[];

// Thrown once the command line has said all there is to say: by the option
// error handlers after the usage text (status 1), and by --help and --version
// after their text (status 0). The driver ends the run with that status.
struct UsageExit {
  int status = kExitCannotStart;
};

// Parses the command line into the run state's cfgFile, buildMask, doClean,
// noScan and testConfig and the views' showMask, viewMask, webDir,
// healthSummary and asciiViews; -v prints the version line and parsing goes
// on, --version prints it and ends the run.
void parseCommandLine(RunState& run, int argc, const char* const* argv);

}  // namespace linktrail

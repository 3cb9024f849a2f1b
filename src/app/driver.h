// The program driver: one start of the program is one run. It takes the
// single-instance lock, reads the command line and the configuration file,
// opens the log, runs the passes in their fixed order (scan and save, clean,
// build), reports a text failure if one was raised, and writes the run's
// statistics to the log.
#pragma once

#include <cstdint>
#include <functional>

#include "run/run_state.h"

namespace linktrail {

// The exit status of the run (run/exit_status.h).
int runProgram(int argc, const char* const* argv);

// Whether the run may go on after a lock request that returned
// `requestResult` (MutexSem::request); when not, the reason is on the error
// stream and nothing else has been touched.
bool lockObtained(RunState& run, int requestResult, int32_t systemError);

// Steps from the command line to the closed log; the exit status.
int runLocked(RunState& run, int argc, const char* const* argv);

// Runs `body`; a failure of the support library (oxExcept) or exhausted
// memory is reported on the error stream and in the log, the log is closed
// and the status is 3.
int guardInternalFailures(RunState& run, const std::function<int()>& body);

// The statistics lines of the log.
void writeStatistics(RunState& run);

}  // namespace linktrail

// The program driver: one start of the program is one run. It reads the
// command line, opens the configuration file, takes the single-instance lock
// that belongs to that file, reads it, takes the lock of the data directory,
// opens the log, runs the passes in their fixed order (scan and save, clean,
// build, views), reports a text failure if one was raised, and writes the
// run's statistics to the log. A run that only shows routes on the console
// takes no lock where the system lets it read beside a run that writes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "lib/file_lock.h"
#include "lib/mutex_sem.h"
#include "lib/owned.h"
#include "run/run_state.h"

namespace linktrail {

// The exit status of the run (run/exit_status.h).
int runProgram(int argc, const char* const* argv);

// The locks a run takes, in this order.
enum class LockKind {
  kSingleInstance,  // of the configuration file (POSIX) or the machine
  kDataDir,         // the lock file in DataDir
};

// Whether the run may go on after a request of the lock named `lockName`
// that returned `requestResult` (MutexSem::request, FileLock::request); when
// not, the reason is on the error stream and nothing else has been touched.
bool lockObtained(RunState& run, const std::string& lockName, LockKind kind,
                  LockRequest requestResult, int32_t systemError);

// Steps from the open configuration file to the closed log; the exit
// status. The data directory's lock, when the run takes it, goes into
// `dataLock`, which the caller keeps until the log is closed.
int runConfigured(RunState& run, autoPtr<FILE>& cfg, std::optional<FileLock>& dataLock);

// Runs `body`; a failure of the support library (oxExcept) or exhausted
// memory is reported on the error stream and in the log, the log is closed
// and the status is 3.
int guardInternalFailures(RunState& run, const std::function<int()>& body);

// The statistics lines of the log.
void writeStatistics(RunState& run);

}  // namespace linktrail

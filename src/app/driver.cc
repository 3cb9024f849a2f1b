#include "app/driver.h"

#include <cstdio>
#include <new>

#include "app/command_line.h"
#include "base/file_names.h"
#include "clean/clean.h"
#include "lib/date_time.h"
#include "lib/mutex_sem.h"
#include "lib/ox_except.h"
#include "pkt/scan.h"
#include "report/report.h"
#include "run/config.h"
#include "run/exit_status.h"
#include "run/text_failure.h"
#include "views/views.h"

namespace linktrail {

namespace {

constexpr int32_t kLockWaitMs = 10000;

// The command line, the configuration, the log and the passes; 1 when the run
// cannot start. A text failure raised here ends the passes.
int configureAndRun(RunState& run, int argc, const char* const* argv) {
  try {
    parseCommandLine(run, argc, argv);
  } catch (const UsageExit&) {
    return 1;
  }
  if (!run.cfgFile) run.cfgFile = defaultConfigFileName(argc > 0 ? argv[0] : "");

  {
    autoPtr<FILE> cfg(run.cfgFile->c_str(), "r");
    if (!cfg) {
      std::fprintf(run.console, "Error open cfg: %s\n", run.cfgFile->c_str());
      std::fflush(run.console);
      return 1;
    }
    readConfig(run, cfg.get());
  }

  if (!run.Log.empty()) {
    run.logFile = autoPtr<FILE>(run.Log.c_str(), "a");
    logLine(run, "--- %s ---\n", dateTimeText().c_str());
  }

  // The save pass writes what the scan changed, so the two always run as a pair.
  if (!run.noScan) {
    scanPackets(run);
    run.AreaTable.saveChanged(run.DataDir, run.console);
  }
  if (run.doClean) cleanBases(run);
  if (run.buildMask) buildReports(run);
  writeViews(run);
  return 0;
}

void reportInternalFailure(RunState& run, const char* what) {
  std::fprintf(run.errors, "Linktrail: internal failure: %s\n", what);
  std::fflush(run.errors);
  logLine(run, "! Internal failure: %s\n", what);
  run.logFile.close();
}

}  // namespace

void writeStatistics(RunState& run) {
  logLine(run, "    Packets: %5d  Messages: %5d\n", run.packetCount, run.messageCount);
  if (run.newAreaCount != 0 || run.killAreaCount != 0)
    logLine(run, "    New areas: %3d  Kill areas: %3d\n", run.newAreaCount, run.killAreaCount);
}

bool lockObtained(RunState& run, int requestResult, int32_t systemError) {
  // 2: the previous owner ended without releasing; the lock is ours now.
  if (requestResult == 0 || requestResult == 2) return true;
  if (requestResult == 1)
    std::fprintf(run.errors,
                 "Linktrail: another run still holds the lock \"%s\" after %d seconds; "
                 "nothing was done\n",
                 singleInstanceLockName(), kLockWaitMs / 1000);
  else
    std::fprintf(run.errors,
                 "Linktrail: cannot use the single-instance lock \"%s\" (system error %d); "
                 "nothing was done\n",
                 singleInstanceLockName(), static_cast<int>(systemError));
  std::fflush(run.errors);
  return false;
}

int runLocked(RunState& run, int argc, const char* const* argv) {
  try {
    if (configureAndRun(run, argc, argv) != 0) return kExitCannotStart;
  } catch (const TextFailure& failure) {
    std::fprintf(run.console, "%s\n", failure.text.c_str());
    std::fflush(run.console);
    // Standard output may go nowhere under a scheduler; the error stream and
    // the exit status tell that the run did not do its work.
    std::fprintf(run.errors, "Linktrail: %s\n", failure.text.c_str());
    std::fflush(run.errors);
    logLine(run, "! Exception: %s\n", failure.text.c_str());
    run.configWrong = true;
  }
  writeStatistics(run);
  run.logFile.close();
  return exitStatus(run);
}

int guardInternalFailures(RunState& run, const std::function<int()>& body) {
  try {
    return body();
  } catch (oxExcept& failure) {
    reportInternalFailure(run, failure.message());
  } catch (const std::bad_alloc&) {
    reportInternalFailure(run, "out of memory");
  }
  return kExitInternal;
}

int runProgram(int argc, const char* const* argv) {
  // The lock is constructed first and destroyed last: it is released only
  // after the log is closed, whichever way the run ends.
  MutexSem lock(singleInstanceLockName(), kAcquireLater, kSharedSemaphore);
  RunState run = startRun();
  if (!lockObtained(run, lock.request(kLockWaitMs), lock.error())) return kExitLocked;
  return guardInternalFailures(run, [&] { return runLocked(run, argc, argv); });
}

}  // namespace linktrail

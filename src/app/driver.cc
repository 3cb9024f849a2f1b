#include "app/driver.h"

#include <cstdio>
#include <new>

#include "app/command_line.h"
#include "app/config.h"
#include "app/run_state.h"
#include "app/text_failure.h"
#include "base/clean.h"
#include "lib/date_time.h"
#include "lib/mutex_sem.h"
#include "lib/ox_except.h"
#include "lib/path.h"
#include "pkt/scan.h"
#include "report/report.h"

namespace linktrail {

namespace {

constexpr int32_t kLockWaitMs = 10000;

// Reads the configuration and runs the passes; 1 when the run cannot start.
int configureAndRun(RunState& run, int argc, const char* const* argv) {
  try {
    parseCommandLine(run, argc, argv);
  } catch (const UsageExit&) {
    return 1;
  }
  if (!run.cfgFile) run.cfgFile = replaceExtension(argc > 0 ? argv[0] : "", "cfg");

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

  if (!run.noScan) {
    scanPackets(run);
    run.areaTable.saveChanged(run.DataDir, run.console);
  }
  if (run.doClean) cleanBases(run);
  if (run.buildMask) buildReports(run);
  return 0;
}

void writeStatistics(RunState& run) {
  logLine(run, "    Packets: %5d  Messages: %5d\n", run.packetCount, run.messageCount);
  if (run.newAreaCount != 0 || run.killAreaCount != 0)
    logLine(run, "    New areas: %3d  Kill areas: %3d\n", run.newAreaCount, run.killAreaCount);
}

}  // namespace

int runProgram(int argc, const char* const* argv) {
  RunState run = startRun();
  MutexSem lock(singleInstanceLockName(), false, true);
  const int got = lock.request(kLockWaitMs);
  if (got == 1 || got == -1) {
    if (got == 1)
      std::fprintf(stderr,
                   "Linktrail: another run still holds the lock \"%s\" after %d seconds; "
                   "nothing was done\n",
                   singleInstanceLockName(), kLockWaitMs / 1000);
    else
      std::fprintf(stderr,
                   "Linktrail: cannot use the single-instance lock \"%s\" (system error %d); "
                   "nothing was done\n",
                   singleInstanceLockName(), static_cast<int>(lock.error()));
    return 2;
  }

  try {
    try {
      if (configureAndRun(run, argc, argv) != 0) return 1;
    } catch (const TextFailure& failure) {
      std::fprintf(run.console, "%s\n", failure.text.c_str());
      std::fflush(run.console);
      logLine(run, "! Exception: %s\n", failure.text.c_str());
    }
    writeStatistics(run);
    run.logFile.close();
    return 0;
  } catch (oxExcept& failure) {
    std::fprintf(stderr, "Linktrail: internal failure: %s\n", failure.message());
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "Linktrail: internal failure: out of memory\n");
  }
  return 3;
}

}  // namespace linktrail

#include "app/driver.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>

#include "app/command_line.h"
#include "base/file_names.h"
#include "clean/clean.h"
#include "lib/date_time.h"
#include "lib/file_system.h"
#include "lib/mutex_sem.h"
#include "lib/ox_except.h"
#include "msgbase/msgbase.h"
#include "pkt/scan.h"
#include "report/report.h"
#include "run/config.h"
#include "run/config_check.h"
#include "run/exit_status.h"
#include "run/text_failure.h"
#include "views/views.h"

namespace linktrail {

namespace {

constexpr int32_t kLockWaitMs = 10000;

// LINKTRAIL_READ_AHEAD=READERS[,PACKETS[,BYTES[,RECORDERS]]] sets the scan's
// threads for the tests that compare the settings and for the benchmarks. Every
// setting gives the same outputs, so a sysop never needs it.
void readAheadFromEnvironment(ReadAheadSettings* settings) {
  const char* text = std::getenv("LINKTRAIL_READ_AHEAD");
  if (text == nullptr) return;
  unsigned long long readers = 0;
  unsigned long long packets = 0;
  unsigned long long bytes = 0;
  unsigned long long recorders = 0;
  const int given =
      std::sscanf(text, "%llu,%llu,%llu,%llu", &readers, &packets, &bytes, &recorders);
  if (given >= 1) settings->readers = static_cast<int>(std::min(readers, 64ull));
  if (given >= 2) settings->packets = static_cast<std::size_t>(std::min(packets, 4096ull));
  if (given >= 3) settings->bytes = static_cast<std::size_t>(std::min(bytes, 1ull << 30));
  if (given >= 4) settings->recorders = static_cast<int>(std::min(recorders, 64ull));
}

// The configuration, the log and the passes. A text failure raised here ends
// the passes.
void configureAndRun(RunState& run, autoPtr<FILE>& cfg) {
  readConfig(run, cfg.get());
  cfg.close();
  // Nothing is touched, not even the log, for a configuration the run
  // cannot use: an Address that did not read (already reported) or a
  // directory it cannot work in.
  if (run.configWrong) return;
  for (const ConfigFinding& problem : checkPaths(run, PathCheck::kBeforeRun)) {
    std::fprintf(run.errors, "Linktrail: %s; nothing was done\n", problem.text.c_str());
    run.configWrong = true;
  }
  std::fflush(run.errors);
  if (run.configWrong) return;

  if (!run.Log.empty()) {
    run.logFile = autoPtr<FILE>(run.Log.c_str(), "a");
    if (!run.logFile)
      reportFileFailure(run, "Linktrail: cannot open the log %s: %s\n", run.Log.c_str(),
                        run.logFile.status().reason().c_str());
    logLine(run, "--- %s ---\n", dateTimeText().c_str());
  }

  // The save pass writes what the scan changed, so the two always run as a pair.
  if (!run.noScan) {
    readAheadFromEnvironment(&run.readAhead);
    scanPackets(run);
    readMessageBases(run);
    savePass(run);
    saveBaseMarks(run);
  }
  if (run.doClean) cleanBases(run);
  if (run.buildMask) buildReports(run);
  writeViews(run);
}

// The command line and the open configuration file; the exit status when the
// run ends here (a wrong command line, --help, --version, no configuration
// file), none when it goes on. The POSIX lock file lies beside the
// configuration file, so both come before the lock, and a configuration that
// cannot be opened leaves no lock file behind.
std::optional<int> openConfig(RunState& run, int argc, const char* const* argv,
                              autoPtr<FILE>& cfg) {
  try {
    parseCommandLine(run, argc, argv);
  } catch (const UsageExit& done) {
    return done.status;
  }
  // The configuration named after the program lies beside its file, also
  // when it was started through PATH by its bare name.
  if (!run.cfgFile) run.cfgFile = defaultConfigFileName(programFile(argc > 0 ? argv[0] : ""));
  cfg = autoPtr<FILE>(run.cfgFile->c_str(), "r");
  if (!cfg) {
    std::fprintf(run.console, "Error open cfg: %s\n", run.cfgFile->c_str());
    std::fflush(run.console);
    return kExitCannotStart;
  }
  return std::nullopt;
}

void reportInternalFailure(RunState& run, const char* what) {
  flushProgress(run);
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

bool lockObtained(RunState& run, const std::string& lockName, LockRequest requestResult,
                  int32_t systemError) {
  // An owner that ended without releasing leaves the lock to us.
  if (requestResult == LockRequest::kOwned || requestResult == LockRequest::kOwnerDied) return true;
  if (requestResult == LockRequest::kTimedOut)
    std::fprintf(run.errors,
                 "Linktrail: another run still holds the lock \"%s\" after %d seconds; "
                 "nothing was done\n",
                 lockName.c_str(), kLockWaitMs / 1000);
  else
    std::fprintf(run.errors,
                 "Linktrail: cannot use the single-instance lock \"%s\" (system error %d); "
                 "nothing was done\n",
                 lockName.c_str(), static_cast<int>(systemError));
  std::fflush(run.errors);
  return false;
}

int runLocked(RunState& run, autoPtr<FILE>& cfg) {
  try {
    configureAndRun(run, cfg);
  } catch (const TextFailure& failure) {
    flushProgress(run);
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
  } catch (const oxExcept& failure) {
    reportInternalFailure(run, failure.message());
  } catch (const std::bad_alloc&) {
    reportInternalFailure(run, "out of memory");
  }
  return kExitInternal;
}

int runProgram(int argc, const char* const* argv) {
  // Every way out of runLocked and guardInternalFailures closes the log, so
  // the lock is released only after the log is closed.
  RunState run = startRun();
  autoPtr<FILE> cfg;
  if (const std::optional<int> status = openConfig(run, argc, argv, cfg)) return *status;
  // The check reads the configuration and changes nothing, not even the lock
  // file, so it runs without the lock.
  if (run.testConfig) {
    cfg.close();
    return guardInternalFailures(run, [&] { return testConfiguration(run); });
  }
  MutexSem lock = singleInstanceLock(*run.cfgFile);
  if (!lockObtained(run, singleInstanceLockDisplayName(*run.cfgFile), lock.request(kLockWaitMs),
                    lock.error()))
    return kExitLocked;
  return guardInternalFailures(run, [&] { return runLocked(run, cfg); });
}

}  // namespace linktrail

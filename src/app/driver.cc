#include "app/driver.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <utility>

#include "app/command_line.h"
#include "base/file_names.h"
#include "clean/clean.h"
#include "lib/date_time.h"
#include "lib/file_lock.h"
#include "lib/file_system.h"
#include "lib/mutex_sem.h"
#include "lib/ox_except.h"
#include "msgbase/msgbase.h"
#include "pkt/scan.h"
#include "report/report.h"
#include "run/config.h"
#include "run/config_check.h"
#include "run/config_file.h"
#include "run/exit_status.h"
#include "run/text_failure.h"
#include "views/nodelist_file.h"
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

// Whether the run's passes write into DataDir: the save of the scan, -l, -b
// and the view files of -g.
bool writesData(const RunState& run) {
  return !run.noScan || run.doClean || run.buildMask || run.viewMask;
}

// Whether they read the bases there, for the views of -s, -r and -w.
bool readsData(const RunState& run) {
  return writesData(run) || run.showMask || run.webDir || run.healthSummary;
}

// A run that shows routes on the console and writes nothing else: -n with
// -s or -r and no other pass.
bool onlyShows(const RunState& run) {
  return !writesData(run) && !run.webDir && (run.showMask || run.healthSummary);
}

// The lock of the data directory keeps apart the runs that work in one
// DataDir from different configuration files (whose single-instance locks
// differ on POSIX) or from machines that share it. It is taken after the
// single-instance lock, by every run that writes there and, where readers
// need the lock, by every run that reads there. A run waits for it only
// while it holds its single-instance lock and a run holding it waits for
// nothing more, and the two are never the same file, so no two runs can
// each keep what the other waits for. A DataDir that is no directory holds
// nothing to share: the run makes no lock file there and meets what it
// always met. false, with the reason on the error stream, when the lock
// was not obtained.
bool takeDataLock(RunState& run, std::optional<FileLock>& lock) {
  if (!writesData(run) && !(readsData(run) && readersNeedTheLock())) return true;
  if (pathKind(run.DataDir.c_str()) != PathKind::kDirectory) return true;
  const std::string name = dataLockFileName(run.DataDir);
  lock.emplace(name);
  const LockRequest got = lock->request(kLockWaitMs);
  return lockObtained(run, systemName(name.c_str()), LockKind::kDataDir, got, lock->error());
}

// The configuration, the data directory's lock, the log and the passes. A
// text failure raised here ends the passes. false when the data directory's
// lock was not obtained (reported): nothing was done.
bool configureAndRun(RunState& run, autoPtr<FILE>& cfg, std::optional<FileLock>& dataLock) {
  readConfig(run, cfg.get());
  cfg.close();
  // Nothing is touched, not even the log, for a configuration the run
  // cannot use: an Address that did not read (already reported) or a
  // directory it cannot work in.
  if (run.configWrong) return true;
  for (const ConfigFinding& problem : checkPaths(run, PathCheck::kBeforeRun)) {
    std::fprintf(run.errors, "Linktrail: %s; nothing was done\n", problem.text.c_str());
    run.configWrong = true;
  }
  std::fflush(run.errors);
  if (run.configWrong) return true;
  if (!takeDataLock(run, dataLock)) return false;

  if (!run.Log.empty()) {
    run.logFile = autoPtr<FILE>(run.Log.c_str(), "a");
    if (!run.logFile)
      reportFileFailure(run, "Linktrail: cannot open the log %s: %s\n",
                        systemName(run.Log.c_str()).c_str(), run.logFile.status().reason().c_str());
    logLine(run, "--- %s ---\n", dateTimeText().c_str());
  }
  // The sample configuration ships with 0/0 for the sysop to fill in; a node
  // left at it records and draws every route as ending there.
  const bool usesAddress = !run.noScan || run.buildMask || run.showMask || run.viewMask ||
                           run.webDir || run.healthSummary;
  if (usesAddress && run.Address == NodeAddress{})
    reportError(run, "Linktrail: Address is not set in %s: every tree is rooted at 0/0\n",
                systemName(run.cfgFile->c_str()).c_str());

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
  return true;
}

// The command line and the open configuration file; the exit status when the
// run ends here (a wrong command line, --help, --version, no configuration
// file, or one that is no configuration), none when it goes on. The POSIX
// lock file lies beside the configuration file, so both come before the
// lock, and a configuration that cannot be used leaves no lock file behind.
// The check of -t opens the file itself and reports on it in its own form.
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
  if (run.testConfig) return std::nullopt;
  ConfigFile opened = openConfigFile(*run.cfgFile);
  if (!opened.problem.empty()) {
    std::fprintf(run.errors, "Linktrail: %s; nothing was done\n", opened.problem.c_str());
    std::fflush(run.errors);
    return kExitConfigWrong;
  }
  if (!opened.file) {
    std::fprintf(run.console, "Error open cfg: %s\n", systemName(run.cfgFile->c_str()).c_str());
    std::fflush(run.console);
    return kExitCannotStart;
  }
  cfg = std::move(opened.file);
  return std::nullopt;
}

void reportInternalFailure(RunState& run, const char* what) {
  flushProgress(run);
  std::fprintf(run.errors, "Linktrail: internal failure: %s\n", what);
  std::fflush(run.errors);
  logLine(run, "! Internal failure: %s\n", what);
  closeLog(run);
}

}  // namespace

void writeStatistics(RunState& run) {
  logLine(run, "    Packets: %5d  Messages: %5d\n", run.packetCount, run.messageCount);
  if (run.newAreaCount != 0 || run.killAreaCount != 0)
    logLine(run, "    New areas: %3d  Kill areas: %3d\n", run.newAreaCount, run.killAreaCount);
}

bool lockObtained(RunState& run, const std::string& lockName, LockKind kind,
                  LockRequest requestResult, int32_t systemError) {
  // An owner that ended without releasing leaves the lock to us.
  if (requestResult == LockRequest::kOwned || requestResult == LockRequest::kOwnerDied) return true;
  if (requestResult == LockRequest::kTimedOut)
    std::fprintf(run.errors,
                 "Linktrail: another run still holds the lock \"%s\" after %d seconds; "
                 "nothing was done\n",
                 lockName.c_str(), kLockWaitMs / 1000);
  else if (const std::string owner = otherOwnerOf(lockName.c_str()); !owner.empty())
    // A sysop who ran it as root against the node user's files learns what
    // to do, not only a number.
    std::fprintf(run.errors,
                 "Linktrail: cannot use the lock \"%s\": it belongs to the user %s, not to "
                 "the user running the program; run the program as %s; nothing was done\n",
                 lockName.c_str(), owner.c_str(), owner.c_str());
  else if (kind == LockKind::kSingleInstance)
    std::fprintf(run.errors,
                 "Linktrail: cannot use the single-instance lock \"%s\" (system error %d); "
                 "nothing was done\n",
                 lockName.c_str(), static_cast<int>(systemError));
  else
    std::fprintf(run.errors,
                 "Linktrail: cannot use the lock \"%s\" of the data directory (system error %d); "
                 "nothing was done\n",
                 lockName.c_str(), static_cast<int>(systemError));
  std::fflush(run.errors);
  return false;
}

int runConfigured(RunState& run, autoPtr<FILE>& cfg, std::optional<FileLock>& dataLock) {
  try {
    if (!configureAndRun(run, cfg, dataLock)) return kExitLocked;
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
  closeLog(run);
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
  // Every way out of runConfigured and guardInternalFailures closes the log,
  // so the locks are released only after the log is closed.
  RunState run = startRun();
  autoPtr<FILE> cfg;
  // The data directory's lock, taken by runConfigured, outlives the
  // internal-failure guard as the single-instance lock does.
  std::optional<FileLock> dataLock;
  if (const std::optional<int> status = openConfig(run, argc, argv, cfg)) return *status;
  // The check reads the configuration and changes nothing, not even the lock
  // file, so it runs without the lock.
  if (run.testConfig)
    return guardInternalFailures(run, [&] {
      return testConfiguration(run, [](const RunState& read, const ConfigCheck& check,
                                       std::vector<ConfigFinding>* findings) {
        checkNodelist(read, check.nodelistLine, findings);
      });
    });
  // A run that only shows routes on the console reads bases that the runs
  // which write put in place whole by rename; where such a reader is in
  // nobody's way, it takes no lock and waits for no other run.
  if (onlyShows(run) && !readersNeedTheLock())
    return guardInternalFailures(run, [&] { return runConfigured(run, cfg, dataLock); });
  MutexSem lock = singleInstanceLock(*run.cfgFile);
  if (!lockObtained(run, singleInstanceLockDisplayName(*run.cfgFile), LockKind::kSingleInstance,
                    lock.request(kLockWaitMs), lock.error()))
    return kExitLocked;
  return guardInternalFailures(run, [&] { return runConfigured(run, cfg, dataLock); });
}

}  // namespace linktrail

#include "run/run_state.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <thread>

#include "base/day_number.h"
#include "lib/date_time.h"
#include "lib/file_system.h"
#include "run/exit_status.h"

namespace linktrail {

ReadAheadSettings scanThreadsFor(unsigned processors) {
  ReadAheadSettings settings;
  if (processors == 0) processors = 2;
  settings.readers = std::min(settings.readers, static_cast<int>(std::max(processors, 2u)));
  // Half the processors up to 3 recorders, a quarter of them beyond, up to 8.
  const unsigned recorders = std::max({std::min(processors / 2, 3u), (processors + 3) / 4, 1u});
  settings.recorders = static_cast<int>(std::min(recorders, 8u));
  return settings;
}

RunState startRun() {
  RunState run;
  const LocalTime now = localTime();
  run.runDay = dayNumber(now.year, now.month, now.day);
  run.readAhead = scanThreadsFor(std::thread::hardware_concurrency());
  return run;
}

namespace {

// Dots written at once; a scan of a few packets still shows them one by one
// as soon as anything else is said.
constexpr int kDotBatch = 256;

}  // namespace

void flushProgress(RunState& run) {
  if (run.pendingDots == 0) return;
  char dots[kDotBatch];
  std::memset(dots, '.', sizeof dots);
  std::fwrite(dots, 1, static_cast<std::size_t>(run.pendingDots), run.console);
  std::fflush(run.console);
  run.pendingDots = 0;
}

void say(RunState& run, const char* text) {
  flushProgress(run);
  std::fputs(text, run.console);
  std::fflush(run.console);
}

void sayDot(RunState& run) {
  if (++run.pendingDots == kDotBatch) flushProgress(run);
}

namespace {

// A log that lost a line takes no more: the lines after a gap would read as
// if nothing were missing. The run goes on and ends with kExitFileFailed.
void logFailed(RunState& run, const Status& failure) {
  run.logFile.close();  // its failure is the one reported here
  run.fileFailed = true;
  flushProgress(run);
  std::fprintf(run.errors, "Linktrail: cannot write the log %s: %s\n", run.Log.c_str(),
               failure.reason().c_str());
  std::fflush(run.errors);
}

// Each line reaches the system at once: a run that is killed leaves every
// line it wrote, and a write that fails is known at its line, while the run
// can still say so.
#if defined(__GNUC__)
__attribute__((format(printf, 2, 0)))
#endif
void writeLog(RunState& run, const char* format, va_list args) {
  if (!run.logFile) return;
  FILE* log = run.logFile.get();
  if (std::vfprintf(log, format, args) >= 0 && std::fflush(log) == 0 && std::ferror(log) == 0)
    return;
  logFailed(run, Status::lastSystemError(run.Log));
}

#if defined(__GNUC__)
__attribute__((format(printf, 2, 0)))
#endif
void reportErrorList(RunState& run, const char* format, va_list args) {
  flushProgress(run);
  va_list copy;
  va_copy(copy, args);
  std::vfprintf(run.errors, format, copy);
  va_end(copy);
  std::fflush(run.errors);
  // After the error stream, so that a log that cannot take the line is
  // reported after it.
  writeLog(run, format, args);
}

}  // namespace

void logLine(RunState& run, const char* format, ...) {
  va_list args;
  va_start(args, format);
  writeLog(run, format, args);
  va_end(args);
}

void closeLog(RunState& run) {
  if (!run.logFile) return;
  const Status closed = run.logFile.closeWritten(run.Log);
  if (!closed.ok()) logFailed(run, closed);
}

void reportError(RunState& run, const char* format, ...) {
  va_list args;
  va_start(args, format);
  reportErrorList(run, format, args);
  va_end(args);
}

void reportFileFailure(RunState& run, const char* format, ...) {
  run.fileFailed = true;
  va_list args;
  va_start(args, format);
  reportErrorList(run, format, args);
  va_end(args);
}

void reportUnsynced(RunState& run, const Status& failure) {
  const std::string& directory = failure.file();
  reportFileFailure(run, "Linktrail: cannot sync %s: %s\n",
                    directory.empty() ? "." : systemName(directory.c_str()).c_str(),
                    failure.reason().c_str());
}

int exitStatus(const RunState& run) {
  if (run.configWrong) return kExitConfigWrong;
  if (run.fileFailed) return kExitFileFailed;
  return kExitDone;
}

NodeAddress ownAddress(const RunState& run, const Area& area) {
  return {area.ownNet != 0 ? area.ownNet : run.Address.net,
          area.ownNode != 0 ? area.ownNode : run.Address.node};
}

}  // namespace linktrail

// Support for the end-to-end tests: a scratch directory per test, running the
// program under test in it, and the line end that program writes. The program
// comes from LINKTRAIL_PROGRAM; LINKTRAIL_RUNNER (e.g. "wine") is put in front
// of it; LINKTRAIL_BUILD names the build (posix, os2, win32).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace linktrail::e2e {

// An environment variable set for the runs of one test, and put back as it
// was after it (unset, or its old value, as WINEDEBUG has for the Win32 runs).
class EnvVar {
 public:
  EnvVar(const char* name, const std::string& value);
  ~EnvVar();
  EnvVar(const EnvVar&) = delete;
  EnvVar& operator=(const EnvVar&) = delete;

 private:
  const char* name_;
  bool had_ = false;
  std::string old_;
};

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

// A scratch directory (removed afterwards, kept with LINKTRAIL_KEEP set) in
// which the program under test runs.
class Scratch : public test::TempDir {
 public:
  // Runs the program with its working directory here.
  RunResult run(const std::vector<std::string>& args) const;
  // The same without the rights that let root pass over the modes of files
  // (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH), so that a directory closed by
  // its mode is closed to the run as to any other user, root or not.
  RunResult runAsOwner(const std::vector<std::string>& args) const;
  // The same, but a program still running after `seconds` is killed (its
  // status is then 128 + SIGKILL): a run that would wait for ever fails its
  // test instead of hanging it. Not a measure of speed.
  RunResult runAtMost(int seconds, const std::vector<std::string>& args) const;

  // Starts `command` (LINKTRAIL_RUNNER put in front) with its working
  // directory here and without waiting; finish() waits for it.
  int start(const std::vector<std::string>& command) const;
  static int finish(int process);

 private:
  RunResult run(const std::vector<std::string>& args, bool asOwner, int seconds) const;
};

// The build under test and the line end its text output uses.
std::string build();
std::string eol();
// The system's reason for a failure as the build's C runtime words it, given
// the words of the POSIX one.
std::string reason(const std::string& posixText);
// A text with every "\n" written as the build's line end.
std::string lines(const std::string& text);
// The text with every date-and-time of the default national format
// ("DD.MM.YYYY  HH:MM:SS") replaced by "<now>".
std::string maskDates(const std::string& text);
// The log one run leaves when it reads no packet, dates masked, in the
// build's line ends: its frame line and statistics, with the area counts when
// areas died.
std::string runLog(int32_t killedAreas = 0);
// The warning of the clean pass that kills a configured area which never
// had a base, in the build's line ends.
std::string neverFed(const std::string& key, const std::string& config = "t.cfg");
// The names of a directory that holds a configuration file the build ran on:
// `names` and, on POSIX, the single-instance lock file the run leaves there.
std::vector<std::string> besideLockFile(std::vector<std::string> names);
// The names of a data directory a run wrote in or, on the builds whose
// readers need the lock, read from: `names` and the directory's lock file.
std::vector<std::string> besideDataLock(std::vector<std::string> names);
// A name the program built in its own form (directories end in "\") as its
// messages show it: in the system's form, so with "/" on POSIX.
std::string shown(std::string name);
// Today's day number as the program computes it.
uint32_t today();
// Whether the program under test finds Graphviz's dot: when the host has it
// in its search path, but for the Win32 program, whose search path under
// Wine is the emulated system's own.
bool graphvizInstalled();

}  // namespace linktrail::e2e

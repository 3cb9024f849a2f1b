// A run state for the unit tests of the passes, the configuration reader,
// the command line and the driver: its console and error stream captured, so
// that a test compares their exact bytes, and a scratch directory for its
// files. By default the run is a pass's: packet and data directory in the
// scratch directory, the configuration file t.cfg there (written by the test
// that needs one), this node 5020/1 and a fixed day. The configuration reader
// and the command line start from the run state's initial values instead.
// Only the unit test binary links the program logic this needs.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "run/run_state.h"
#include "support/captured.h"
#include "support/temp_dir.h"

namespace linktrail::test {

class RunFixture {
 public:
  enum Start { kInScratch, kInitialValues };
  static constexpr uint32_t kToday = 2461000;

  explicit RunFixture(Start start = kInScratch) {
    run.console = console_.get();
    run.errors = errors_.get();
    if (start == kInitialValues) return;
    run.runDay = kToday;
    run.Address = {5020, 1};
    run.PktPath = dir.dir();
    run.DataDir = dir.dir();
    run.cfgFile = dir.name("t.cfg");
  }
  RunFixture(const RunFixture&) = delete;
  RunFixture& operator=(const RunFixture&) = delete;

  // Opens the log as the driver does (appended to, in text mode): run.log in
  // the scratch directory.
  void openLog() {
    run.Log = dir.name("run.log");
    run.logFile = autoPtr<FILE>(run.Log.c_str(), "a");
  }

  std::string console() const { return console_.text(); }
  std::string errors() const { return errors_.text(); }
  std::string log() const {
    if (run.logFile) std::fflush(run.logFile.get());
    return dir.read("run.log");
  }

  TempDir dir;  // first: it outlives the log opened in it
  RunState run;

 private:
  Captured console_;
  Captured errors_;
};

}  // namespace linktrail::test

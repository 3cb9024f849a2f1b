// A run state for scanner tests: a scratch directory as packet and data
// directory, and the console, error stream and log written to files in it so
// that tests can compare their exact bytes.
#pragma once

#include <cstdio>
#include <string>

#include "run/run_state.h"
#include "support/captured.h"
#include "support/temp_dir.h"

namespace linktrail::test {

class ScanFixture {
 public:
  ScanFixture() {
    run.runDay = 2461000;
    run.Address = {5020, 1};
    run.PktPath = dir.dir();
    run.DataDir = dir.dir();
    run.cfgFile = dir.name("t.cfg");
    run.console = std::fopen(dir.path("console.txt").string().c_str(), "wb");
    run.errors = std::fopen(dir.path("errors.txt").string().c_str(), "wb");
    run.logFile = autoPtr<FILE>(dir.name("run.log").c_str(), "wb");
  }
  ~ScanFixture() {
    std::fclose(run.console);
    std::fclose(run.errors);
  }
  ScanFixture(const ScanFixture&) = delete;
  ScanFixture& operator=(const ScanFixture&) = delete;

  std::string console() { return flushed(run.console, "console.txt"); }
  std::string errors() { return flushed(run.errors, "errors.txt"); }
  std::string log() { return flushed(run.logFile.get(), "run.log"); }

  TempDir dir;  // first: the streams live in it
  RunState run;

 private:
  std::string flushed(FILE* file, const char* name) {
    std::fflush(file);
    return dir.read(name);
  }
};

}  // namespace linktrail::test

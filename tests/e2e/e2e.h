// Support for the end-to-end tests: a scratch directory per test, running the
// program under test in it, and the line end that program writes. The program
// comes from LINKTRAIL_PROGRAM; LINKTRAIL_RUNNER (e.g. "wine") is put in front
// of it; LINKTRAIL_BUILD names the build (posix, os2, win32).
#pragma once

#include <string>
#include <vector>

namespace linktrail::e2e {

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

class Scratch {
 public:
  Scratch();
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  const std::string& dir() const { return dir_; }
  std::string path(const std::string& relative) const { return dir_ + "/" + relative; }
  void write(const std::string& relative, const std::string& bytes) const;
  std::string read(const std::string& relative) const;
  bool exists(const std::string& relative) const;
  void makeDir(const std::string& relative) const;
  std::vector<std::string> list(const std::string& relative) const;  // sorted names

  // Runs the program with its working directory here.
  RunResult run(const std::vector<std::string>& args) const;

  // Starts `command` (LINKTRAIL_RUNNER put in front) with its working
  // directory here and without waiting; finish() waits for it.
  int start(const std::vector<std::string>& command) const;
  static int finish(int process);

 private:
  std::string dir_;
};

// The build under test and the line end its text output uses.
std::string build();
std::string eol();
// A text with every "\n" written as the build's line end.
std::string lines(const std::string& text);
// The text with every date-and-time of the default national format
// ("DD.MM.YYYY  HH:MM:SS") replaced by "<now>".
std::string maskDates(const std::string& text);
// The names of a directory that holds a configuration file the build ran on:
// `names` and, on POSIX, the single-instance lock file the run leaves there.
std::vector<std::string> besideLockFile(std::vector<std::string> names);
// Today's day number as the program computes it.
uint32_t today();

}  // namespace linktrail::e2e

// Another program run to its end, as each build starts one (Graphviz's dot
// for the route page): found in the search path and started with its
// arguments as they are, no shell between, so that no name or text of ours
// is ever read as a command, a redirection or a wildcard. Its standard input
// and output are files the caller opened (a file of ours, never a name the
// program opens itself), its errors come back through a pipe.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "lib/status.h"

namespace linktrail {

struct ProcessEnd {
  int status = 0;         // the exit status, 0 to 255
  std::string errors;     // what it wrote on its standard error, the first 64 KiB
  bool timedOut = false;  // stopped by the time limit
};

// Runs args[0] (looked up in the search path when it names no directory)
// with args[1...]; `input` is read from where it stands, `output` written
// from where it stands (both flushed first). Waits for the program to end.
// The failure when it could not be started: ENOENT when there is no such
// program. With `seconds` > 0, a program still running after that long is
// stopped (timedOut, its status whatever the system gives a killed one).
// Calls from several threads at once run side by side where the system
// lets them (POSIX, Win32) and one after another where the handles of the
// process are shared (OS/2).
Result<ProcessEnd> runProcess(const std::vector<std::string>& args, FILE* input, FILE* output,
                              int seconds = 0);

}  // namespace linktrail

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
  int status = 0;      // the exit status, 0 to 255
  std::string errors;  // what it wrote on its standard error, the first 64 KiB
};

// Runs args[0] (looked up in the search path when it names no directory)
// with args[1...]; `input` is read from where it stands, `output` written
// from where it stands (both flushed first). Waits for the program to end.
// The failure when it could not be started: ENOENT when there is no such
// program.
Result<ProcessEnd> runProcess(const std::vector<std::string>& args, FILE* input, FILE* output);

}  // namespace linktrail

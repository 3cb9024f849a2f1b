// The configuration file: twelve keywords set the run's settings and Area
// statements (area_statement.h) declare the echo areas; MsgBase and MsgBases
// name message bases (msgbase_config.h). Keywords are matched
// over their length at the start of a line without regard to case; ";" or "#"
// in the first column makes a comment; anything else is ignored.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "run/run_state.h"

namespace linktrail {

// A line the reader takes otherwise than its writer may have meant, or
// cannot take at all. line counts from 1; 0 for the file as a whole.
struct ConfigFinding {
  int line = 0;
  std::string text;
};

// A check lists this many findings at most; a file of garbage would give
// one for every line.
inline constexpr std::size_t kListedFindings = 100;

// What the reader tells a check of the configuration (-t): the findings of
// its lines (the first kListedFindings of them, and how many more there
// were) and the line that gave each path setting its value (0: never given,
// the setting keeps its default).
struct ConfigCheck {
  std::vector<ConfigFinding> findings;
  std::size_t unlisted = 0;
  int pktPathLine = 0;
  int dataDirLine = 0;
  int logLine = 0;
  int addressLine = 0;
  int nodelistLine = 0;
};

// Reads the whole file into the settings and the area table, as a run takes
// every line. A malformed Area statement raises TextFailure and ends the
// reading there; an Address that does not read is reported on the error
// stream and makes the configuration wrong (run.configWrong), the reading
// goes on.
//
// With `check`, every line is also judged: what a run would silently take
// otherwise than meant becomes a finding, a malformed Area statement and a
// bad Address are findings instead of failures, and nothing is written to
// the error stream.
void readConfig(RunState& run, FILE* file, ConfigCheck* check = nullptr);

}  // namespace linktrail

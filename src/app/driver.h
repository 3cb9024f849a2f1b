// The program driver: one start of the program is one run. It takes the
// single-instance lock, reads the command line and the configuration file,
// opens the log, runs the passes in their fixed order (scan and save, clean,
// build), reports a text failure if one was raised, and writes the run's
// statistics to the log.
#pragma once

namespace linktrail {

// Exit status: 0 after a run (also after a reported text failure), 1 when the
// configuration file cannot be opened or the command line is wrong, 2 when
// the single-instance lock could not be had, 3 on an internal failure.
int runProgram(int argc, const char* const* argv);

}  // namespace linktrail

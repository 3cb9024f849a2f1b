// The files and directories a run will use, looked at before anything is
// touched, and the check of a configuration (-t) that reports every line the
// reader would take otherwise than meant. Nothing here writes a file.
#pragma once

#include <functional>
#include <vector>

#include "run/config.h"
#include "run/run_state.h"

namespace linktrail {

enum class PathCheck {
  // What keeps the run from doing its passes: the configuration file is no
  // regular file, PktPath (when scanning) or DataDir (when a pass uses it)
  // is missing, no directory, or cannot be listed.
  kBeforeRun,
  // All that, for both directories, and every file and directory the run
  // may write that it cannot write: DataDir, PktPath with KillPkt, the log,
  // the configuration file and its directory.
  kThorough,
};

// The problems found, each naming the setting and the name in the system's
// form; the line of the setting when `lines` tells it.
std::vector<ConfigFinding> checkPaths(const RunState& run, PathCheck how,
                                      const ConfigCheck* lines = nullptr);

// The check of -t: reads the configuration file run.cfgFile as a run would,
// prints the findings as "file:line: text" to the console (the first
// kListedFindings, then "file: N more findings not listed"; "file: no
// findings" when there is none) and touches nothing else. A file a run
// would not read (not a regular file, too large) is one finding. The exit
// status: 0 with no finding, kExitConfigWrong with any, kExitCannotStart
// when the file cannot be opened.
//
// `more` adds the findings of the checks that live above this layer (the
// nodelist's), given the settings read and the lines they were read from.
using MoreFindings =
    std::function<void(const RunState&, const ConfigCheck&, std::vector<ConfigFinding>*)>;
int testConfiguration(RunState& run, const MoreFindings& more = {});

}  // namespace linktrail

// Opening the configuration file, for a run and for the check of -t alike:
// the open never waits (a FIFO given with -c would hold the run for good
// before anything was checked), and only a regular file of a size a node's
// configuration can have is read at all.
#pragma once

#include <string>

#include "lib/owned.h"

namespace linktrail {

// A hub's thousands of areas with years of comments come to a few MB; a
// larger file is no configuration, and a run would spend its time on it.
inline constexpr long kMaxConfigBytes = 16L << 20;

struct ConfigFile {
  autoPtr<FILE> file;  // open in text mode, at its start, when it is to be read
  // Otherwise, when the file is there but is not read, what is wrong with it
  // ("the configuration file "NAME" is not a regular file"); empty when it
  // cannot be opened at all.
  std::string problem;
};

ConfigFile openConfigFile(const std::string& name);

}  // namespace linktrail

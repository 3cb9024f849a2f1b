#include "run/config_file.h"

#include <utility>

#include "lib/file_system.h"

namespace linktrail {

ConfigFile openConfigFile(const std::string& name) {
  ConfigFile opened;
  bool notRegular = false;
  long size = -1;
  autoPtr<FILE> file(openRegularTextFile(name.c_str(), &notRegular, &size));
  const std::string what = "the configuration file \"" + systemName(name.c_str()) + "\"";
  if (notRegular) {
    opened.problem = what + " is not a regular file";
  } else if (file && (size < 0 || size > kMaxConfigBytes)) {
    // A size beyond a long cannot be measured: it is over the cap anyway.
    opened.problem = what + " is larger than the " + std::to_string(kMaxConfigBytes >> 20) +
                     " MiB a configuration file may have";
  } else {
    opened.file = std::move(file);
  }
  return opened;
}

}  // namespace linktrail

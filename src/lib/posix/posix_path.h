// The POSIX side of the program's path convention: names arrive with "\" as
// the separator and reach the system with "/".
#pragma once

#include <string>

namespace linktrail {

inline std::string systemPath(const char* name) {
  std::string path = name;
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

}  // namespace linktrail

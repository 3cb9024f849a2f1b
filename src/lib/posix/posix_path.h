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

namespace linktrail {

// The file in /tmp that stands for the named semaphore `name` (every "\" and
// "/" of the name becomes "_"); suffix tells the kinds apart.
inline std::string semaphoreFile(const char* name, const char* suffix) {
  std::string file;
  for (const char* p = name != nullptr ? name : ""; *p != '\0'; ++p)
    file += (*p == '\\' || *p == '/') ? '_' : *p;
  return "/tmp/" + file + suffix;
}

}  // namespace linktrail

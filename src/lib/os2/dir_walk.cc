// The directory walk on OS/2: hidden and system files and every directory
// take part, as the system's own search returns them.
#include "lib/dir_walk.h"

#include <os2api.h>

#include <cstdio>

#include "lib/os2/find_search.h"
#include "lib/search_walk.h"

namespace linktrail {

namespace {

constexpr ULONG kFiles = FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED;

struct Os2Walk {
  // The first pass asks for files alone, the second for directories too.
  static FindSearch files(const char* spec) { return FindSearch(spec, kFiles); }
  static FindSearch directories(const char* spec) {
    return FindSearch(spec, kFiles | FILE_DIRECTORY);
  }
  static bool takesFile(const FILEFINDBUF3& found) {
    return (found.attrFile & FILE_DIRECTORY) == 0;
  }
  static bool takesDirectory(const FILEFINDBUF3& found) {
    return (found.attrFile & FILE_DIRECTORY) != 0;
  }
  static const char* nameOf(const FILEFINDBUF3& found) { return found.achName; }

  static DirEntry entryOf(const FILEFINDBUF3& found) {
    DirEntry entry;
    entry.attrib = static_cast<uint8_t>(found.attrFile & 0xFF);
    entry.time = found.ftimeLastWrite;
    entry.date = found.fdateLastWrite;
    entry.size = found.cbFile;
    std::snprintf(entry.name, sizeof entry.name, "%s", found.achName);
    return entry;
  }
};

}  // namespace

void walkDir(const char* pattern, const char* directory, WalkCallback callback, int32_t user,
             bool recurse, bool directories) {
  walkSearches<Os2Walk>(pattern, directory, callback, user, recurse, directories);
}

// The system's search hands out files and directories only: its pipes and
// devices live in names of their own (\PIPE\..., NUL), not among the files.
std::vector<std::string> otherEntries(const char* /*pattern*/, const char* /*directory*/) {
  return {};
}

}  // namespace linktrail

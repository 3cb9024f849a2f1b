// The directory walk on Win32. Hidden and system entries are left out of
// both passes, as the system's own tools do.
#include "lib/dir_walk.h"

#include <windows.h>

#include <cstdio>

#include "lib/search_walk.h"
#include "lib/win32/find_search.h"

namespace linktrail {

namespace {

constexpr DWORD kSkipped = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

struct Win32Walk {
  // One search serves both passes: the system has no search for files alone.
  static FindSearch files(const char* spec) { return FindSearch(spec); }
  static FindSearch directories(const char* spec) { return FindSearch(spec); }
  static bool takesFile(const WIN32_FIND_DATAA& found) {
    return (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | kSkipped)) == 0;
  }
  static bool takesDirectory(const WIN32_FIND_DATAA& found) {
    return (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (found.dwFileAttributes & kSkipped) == 0;
  }
  static const char* nameOf(const WIN32_FIND_DATAA& found) { return found.cFileName; }

  static DirEntry entryOf(const WIN32_FIND_DATAA& found) {
    DirEntry entry;
    entry.attrib = static_cast<uint8_t>(found.dwFileAttributes & 0xFF);
    FILETIME local;
    WORD date = 0;
    WORD time = 0;
    if (::FileTimeToLocalFileTime(&found.ftLastWriteTime, &local) != FALSE &&
        ::FileTimeToDosDateTime(&local, &date, &time) != FALSE) {
      entry.date = date;
      entry.time = time;
    }
    entry.size = found.nFileSizeLow;
    std::snprintf(entry.name, sizeof entry.name, "%s", found.cFileName);
    return entry;
  }
};

}  // namespace

void walkDir(const char* pattern, const char* directory, WalkCallback callback, int32_t user,
             bool recurse, bool directories) {
  walkSearches<Win32Walk>(pattern, directory, callback, user, recurse, directories);
}

// The system's search hands out files and directories only: a device has
// no entry in a directory, and a link that leads nowhere is left out.
std::vector<std::string> otherEntries(const char* /*pattern*/, const char* /*directory*/) {
  return {};
}

}  // namespace linktrail

// The directory walk on Win32. Hidden and system entries are left out of
// both passes, as the system's own tools do.
#include "lib/dir_walk.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "lib/ox_except.h"
#include "lib/str.h"
#include "lib/wild_match.h"
#include "lib/win32/find_search.h"

namespace linktrail {

namespace {

constexpr DWORD kSkipped = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

DirEntry entryOf(const WIN32_FIND_DATAA& found) {
  DirEntry entry;
  entry.attrib = static_cast<uint8_t>(found.dwFileAttributes & 0xFF);
  FILETIME local;
  WORD date = 0;
  WORD time = 0;
  if (::FileTimeToLocalFileTime(&found.ftLastWriteTime, &local) &&
      ::FileTimeToDosDateTime(&local, &date, &time)) {
    entry.date = date;
    entry.time = time;
  }
  entry.size = found.nFileSizeLow;
  std::snprintf(entry.name, sizeof entry.name, "%s", found.cFileName);
  return entry;
}

void report(const char* directory, const WIN32_FIND_DATAA& found, WalkCallback callback,
            int32_t user) {
  DosStr path(directory);
  path.addSlash();
  path += found.cFileName;
  path.fullPath();
  callback(path.c_str(), entryOf(found), user);
}

void walkLevel(const char* pattern, const char* directory, WalkCallback callback, int32_t user,
               bool recurse, bool directories) {
  DosStr spec(directory);
  spec.addSlash();
  spec += "*.*";
  {
    FindSearch files(spec.c_str());
    while (const WIN32_FIND_DATAA* found = files.next()) {
      if ((found->dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | kSkipped)) != 0) continue;
      if (wildMatch(pattern, found->cFileName, 0)) report(directory, *found, callback, user);
    }
  }
  if (!recurse && !directories) return;
  FindSearch dirs(spec.c_str());
  while (const WIN32_FIND_DATAA* found = dirs.next()) {
    if ((found->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) continue;
    if ((found->dwFileAttributes & kSkipped) != 0) continue;
    if (directories && wildMatch(pattern, found->cFileName, 0))
      report(directory, *found, callback, user);
    if (recurse && std::strcmp(found->cFileName, ".") != 0 &&
        std::strcmp(found->cFileName, "..") != 0) {
      DosStr sub(directory);
      sub.addSlash();
      sub += found->cFileName;
      walkLevel(pattern, sub.c_str(), callback, user, recurse, directories);
    }
  }
}

}  // namespace

void walkDir(const char* pattern, const char* directory, WalkCallback callback, int32_t user,
             bool recurse, bool directories) {
  try {
    walkLevel(pattern, directory, callback, user, recurse, directories);
  } catch (const oxExcept&) {
    // Every level has ended its search on the way out; the walk ends quietly.
  }
}

}  // namespace linktrail

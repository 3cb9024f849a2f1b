// The directory walk on OS/2: hidden and system files and every directory
// take part, as the system's own search returns them.
#include "lib/dir_walk.h"

#include <os2api.h>

#include <cstdio>
#include <cstring>

#include "lib/os2/find_search.h"
#include "lib/ox_except.h"
#include "lib/str.h"
#include "lib/wild_match.h"

namespace linktrail {

namespace {

constexpr ULONG kFiles = FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED;

DirEntry entryOf(const FILEFINDBUF3& found) {
  DirEntry entry;
  entry.attrib = static_cast<uint8_t>(found.attrFile & 0xFF);
  entry.time = found.ftimeLastWrite;
  entry.date = found.fdateLastWrite;
  entry.size = found.cbFile;
  std::snprintf(entry.name, sizeof entry.name, "%s", found.achName);
  return entry;
}

void report(const char* directory, const FILEFINDBUF3& found, WalkCallback callback, int32_t user) {
  DosStr path(directory);
  path.addSlash();
  path += found.achName;
  path.fullPath();
  callback(path.c_str(), entryOf(found), user);
}

void walkLevel(const char* pattern, const char* directory, WalkCallback callback, int32_t user,
               bool recurse, bool directories) {
  DosStr spec(directory);
  spec.addSlash();
  spec += "*.*";
  {
    FindSearch files(spec.c_str(), kFiles);
    while (const FILEFINDBUF3* found = files.next()) {
      if ((found->attrFile & FILE_DIRECTORY) != 0) continue;
      if (wildMatch(pattern, found->achName, 0)) report(directory, *found, callback, user);
    }
  }
  if (!recurse && !directories) return;
  FindSearch dirs(spec.c_str(), kFiles | FILE_DIRECTORY);
  while (const FILEFINDBUF3* found = dirs.next()) {
    if ((found->attrFile & FILE_DIRECTORY) == 0) continue;
    if (directories && wildMatch(pattern, found->achName, 0))
      report(directory, *found, callback, user);
    if (recurse && std::strcmp(found->achName, ".") != 0 &&
        std::strcmp(found->achName, "..") != 0) {
      DosStr sub(directory);
      sub.addSlash();
      sub += found->achName;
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

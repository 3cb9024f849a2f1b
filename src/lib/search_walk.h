// The directory walk of the builds whose system searches a directory by a
// wildcard ("dir\*.*") and hands out each entry with its attributes: OS/2
// and Win32. The walk is the same on both; what differs is the search and
// which entries each pass takes, which a build gives as a Walk type:
//   Walk::files(spec), Walk::directories(spec)  the searches of the two passes,
//                                               each with next(): the next
//                                               found entry, or null
//   Walk::takesFile(found), Walk::takesDirectory(found)
//   Walk::nameOf(found), Walk::entryOf(found)   the name, and the DirEntry
//                                               for the callback
#pragma once

#include <cstdint>
#include <cstring>

#include "lib/dir_walk.h"
#include "lib/ox_except.h"
#include "lib/str.h"
#include "lib/wild_match.h"

namespace linktrail {

namespace search_walk {

template <class Walk, class Found>
void report(const char* directory, const Found& found, WalkCallback callback, int32_t user) {
  DosStr path(directory);
  path.addSlash();
  path += Walk::nameOf(found);
  path.fullPath();
  callback(path.c_str(), Walk::entryOf(found), user);
}

// One level: the files first, then the directories, each in the order the
// system's search gives them.
template <class Walk>
void walkLevel(const char* pattern, const char* directory, WalkCallback callback, int32_t user,
               bool recurse, bool directories) {
  DosStr spec(directory);
  spec.addSlash();
  spec += "*.*";
  {
    auto files = Walk::files(spec.c_str());
    while (const auto* found = files.next()) {
      if (!Walk::takesFile(*found)) continue;
      if (wildMatch(pattern, Walk::nameOf(*found), 0) != 0)
        report<Walk>(directory, *found, callback, user);
    }
  }
  if (!recurse && !directories) return;
  auto dirs = Walk::directories(spec.c_str());
  while (const auto* found = dirs.next()) {
    if (!Walk::takesDirectory(*found)) continue;
    const char* name = Walk::nameOf(*found);
    if (directories && wildMatch(pattern, name, 0) != 0)
      report<Walk>(directory, *found, callback, user);
    if (recurse && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) {
      DosStr sub(directory);
      sub.addSlash();
      sub += name;
      walkLevel<Walk>(pattern, sub.c_str(), callback, user, recurse, directories);
    }
  }
}

}  // namespace search_walk

// walkDir() on the build whose searches Walk describes.
template <class Walk>
void walkSearches(const char* pattern, const char* directory, WalkCallback callback, int32_t user,
                  bool recurse, bool directories) {
  try {
    search_walk::walkLevel<Walk>(pattern, directory, callback, user, recurse, directories);
  } catch (const oxExcept&) {
    // Every level has ended its search on the way out; the walk ends quietly.
  }
}

}  // namespace linktrail

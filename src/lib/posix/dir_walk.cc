#include "lib/dir_walk.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "lib/ox_except.h"
#include "lib/posix/posix_path.h"
#include "lib/str.h"
#include "lib/wild_match.h"

namespace linktrail {

namespace {

void fillEntry(const char* name, const struct stat& info, DirEntry* entry) {
  entry->attrib = S_ISDIR(info.st_mode) ? kAttrDirectory : kAttrArchive;
  if ((info.st_mode & S_IWUSR) == 0) entry->attrib |= kAttrReadOnly;
  std::tm parts{};
  ::localtime_r(&info.st_mtime, &parts);
  entry->time = static_cast<uint16_t>(parts.tm_hour << 11 | parts.tm_min << 5 | parts.tm_sec / 2);
  entry->date = static_cast<uint16_t>((parts.tm_year - 80) << 9 | (parts.tm_mon + 1) << 5 |
                                      parts.tm_mday);
  entry->size = static_cast<uint32_t>(info.st_size);
  std::snprintf(entry->name, sizeof entry->name, "%s", name);
}

// One pass over a directory; directories or files only.
void walkPass(const char* pattern, const DosStr& directory, WalkCallback callback, int32_t user,
              bool recurse, bool directories, bool directoryPass) {
  const std::string local = systemPath(directory.empty() ? "." : directory.c_str());
  DIR* handle = ::opendir(local.c_str());
  if (handle == nullptr) return;
  try {
    while (const dirent* found = ::readdir(handle)) {
      const char* name = found->d_name;
      // Dot-files are this system's hidden files; "." and ".." go with them.
      if (name[0] == '.') continue;
      DosStr path(directory.c_str());
      path.addSlash();
      path += name;
      struct stat info;
      if (::stat(systemPath(path.c_str()).c_str(), &info) != 0) continue;
      const bool isDirectory = S_ISDIR(info.st_mode);
      if (directoryPass != isDirectory) continue;
      if (!isDirectory && !S_ISREG(info.st_mode)) continue;
      DirEntry entry;
      fillEntry(name, info, &entry);
      const bool matches = wildMatch(pattern, name, 0) != 0;
      if (!isDirectory || directories) {
        if (matches) {
          DosStr full(path);
          full.fullPath();
          callback(full.c_str(), entry, user);
        }
      }
      if (isDirectory && recurse) walkDir(pattern, path.c_str(), callback, user, recurse, directories);
    }
  } catch (const oxExcept&) {
    ::closedir(handle);
    throw;
  }
  ::closedir(handle);
}

}  // namespace

void walkDir(const char* pattern, const char* directory, WalkCallback callback, int32_t user,
             bool recurse, bool directories) {
  try {
    const DosStr dir(directory);
    walkPass(pattern, dir, callback, user, recurse, directories, false);
    if (recurse || directories) walkPass(pattern, dir, callback, user, recurse, directories, true);
  } catch (const oxExcept&) {
    // A failure inside the walk ends it quietly at every level.
  }
}

}  // namespace linktrail

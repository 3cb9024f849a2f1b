// The directory walk on POSIX. Names that begin with "." are this system's
// hidden files and are left out of both passes, as the Win32 walk leaves out
// hidden entries; "." and ".." go with them.
#include "lib/dir_walk.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string>

#include "lib/ox_except.h"
#include "lib/posix/posix_path.h"
#include "lib/str.h"
#include "lib/wild_match.h"

namespace linktrail {

namespace {

// One directory search, ended on every way out of the block that began it.
class DirSearch {
 public:
  explicit DirSearch(const std::string& directory) : handle_(::opendir(directory.c_str())) {}
  DirSearch(const DirSearch&) = delete;
  DirSearch& operator=(const DirSearch&) = delete;
  ~DirSearch() {
    if (handle_ != nullptr) ::closedir(handle_);
  }

  // The next name that is not hidden, or null at the end.
  const char* next() {
    if (handle_ == nullptr) return nullptr;
    while (const dirent* found = ::readdir(handle_))
      if (found->d_name[0] != '.') return found->d_name;
    return nullptr;
  }

 private:
  DIR* handle_;
};

DirEntry entryOf(const char* name, const struct stat& info) {
  DirEntry entry;
  entry.attrib = S_ISDIR(info.st_mode) ? kAttrDirectory : kAttrArchive;
  if ((info.st_mode & S_IWUSR) == 0) entry.attrib |= kAttrReadOnly;
  std::tm parts{};
  ::localtime_r(&info.st_mtime, &parts);
  if (parts.tm_year >= 80) {
    entry.time = static_cast<uint16_t>(parts.tm_hour << 11 | parts.tm_min << 5 | parts.tm_sec / 2);
    entry.date =
        static_cast<uint16_t>((parts.tm_year - 80) << 9 | (parts.tm_mon + 1) << 5 | parts.tm_mday);
  }
  entry.size = static_cast<uint32_t>(info.st_size);
  std::snprintf(entry.name, sizeof entry.name, "%s", name);
  return entry;
}

enum class EntryKind { kGone, kFile, kDirectory, kOther };

// What the entry `name` of `directory` is, its path and, unless it is gone,
// its status. kOther: neither an ordinary file nor a directory, or a name
// the system cannot look at (links that lead round in a loop).
EntryKind look(const char* directory, const char* name, DosStr* path, struct stat* info) {
  *path = directory;
  path->addSlash();
  *path += name;
  if (::stat(systemPath(path->c_str()).c_str(), info) != 0)
    return errno == ENOENT || errno == ENOTDIR ? EntryKind::kGone : EntryKind::kOther;
  if (S_ISREG(info->st_mode)) return EntryKind::kFile;
  if (S_ISDIR(info->st_mode)) return EntryKind::kDirectory;
  return EntryKind::kOther;
}

void report(const DosStr& path, const char* name, const struct stat& info, WalkCallback callback,
            int32_t user) {
  DosStr full(path.c_str());
  full.fullPath();
  callback(full.c_str(), entryOf(name, info), user);
}

// One level; a failure raised below passes through every level, each ending
// its search on the way out, up to walkDir.
void walkLevel(const char* pattern, const char* directory, WalkCallback callback, int32_t user,
               bool recurse, bool directories) {
  const std::string local = systemPath(*directory != '\0' ? directory : ".");
  DosStr path;
  struct stat info;
  {
    DirSearch files(local);
    while (const char* name = files.next()) {
      if (wildMatch(pattern, name, 0) == 0) continue;
      if (look(directory, name, &path, &info) == EntryKind::kFile)
        report(path, name, info, callback, user);
    }
  }
  if (!recurse && !directories) return;
  DirSearch dirs(local);
  while (const char* name = dirs.next()) {
    if (look(directory, name, &path, &info) != EntryKind::kDirectory) continue;
    if (directories && wildMatch(pattern, name, 0) != 0) report(path, name, info, callback, user);
    if (recurse) walkLevel(pattern, path.c_str(), callback, user, recurse, directories);
  }
}

}  // namespace

void walkDir(const char* pattern, const char* directory, WalkCallback callback, int32_t user,
             bool recurse, bool directories) {
  try {
    walkLevel(pattern, directory != nullptr ? directory : "", callback, user, recurse, directories);
  } catch (const oxExcept&) {
    // Every level has ended its search on the way out; the walk ends quietly.
  }
}

std::vector<std::string> otherEntries(const char* pattern, const char* directory) {
  std::vector<std::string> paths;
  const char* dir = directory != nullptr ? directory : "";
  // The entry itself is not resolved: a link is named, not what it leads to.
  DosStr where(*dir != '\0' ? dir : ".");
  where.fullPath();
  std::string base = where.c_str();
  if (base.empty() || base.back() != '/') base += '/';
  DosStr path;
  struct stat info;
  DirSearch entries(systemPath(*dir != '\0' ? dir : "."));
  while (const char* name = entries.next()) {
    if (wildMatch(pattern, name, 0) == 0) continue;
    if (look(dir, name, &path, &info) == EntryKind::kOther) paths.push_back(base + name);
  }
  return paths;
}

}  // namespace linktrail

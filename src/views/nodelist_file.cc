#include "views/nodelist_file.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "lib/dir_walk.h"
#include "lib/file_system.h"
#include "lib/owned.h"

namespace linktrail {

namespace {

// The nodelist files the walk found, with their DOS date and time words.
std::vector<std::pair<uint32_t, std::string>> foundNodelists;

void noteNodelist(const char* path, const DirEntry& entry, int32_t /*user*/) {
  foundNodelists.emplace_back((uint32_t{entry.date} << 16) | entry.time, path);
}

void reportNotRegular(RunState& run, const std::string& name) {
  reportError(run, "Nodelist %s: not a regular file: the views show no names\n",
              systemName(name.c_str()).c_str());
}

// When no file matches: a name that is no file (a FIFO, a device, links
// that loop) is reported as what it is, not as missing. A name without
// wildcards is asked for itself, as a device has no entry in a directory
// (NUL, and /dev/zero on OS/2); a pattern by the entries that match it.
void reportNoNodelist(RunState& run, const std::string& directory, const std::string& pattern) {
  if (pattern.find_first_of("*?") == std::string::npos &&
      pathKind(run.Nodelist.c_str()) != PathKind::kDirectory) {
    bool notRegular = false;
    autoPtr<FILE> file(openRegularFile(run.Nodelist.c_str(), true, &notRegular));
    if (notRegular) {
      reportNotRegular(run, run.Nodelist);
      return;
    }
  }
  std::vector<std::string> others = otherEntries(pattern.c_str(), directory.c_str());
  if (!others.empty()) {
    std::sort(others.begin(), others.end());
    reportNotRegular(run, others.front());
    return;
  }
  reportError(run, "No nodelist %s: the views show no names\n",
              systemName(run.Nodelist.c_str()).c_str());
}

}  // namespace

bool loadNodelist(RunState& run, Nodelist& nodelist) {
  if (run.Nodelist.empty()) return false;
  const std::size_t cut = run.Nodelist.find_last_of("\\/");
  const std::string directory = cut == std::string::npos ? "" : run.Nodelist.substr(0, cut + 1);
  const std::string pattern = run.Nodelist.substr(cut == std::string::npos ? 0 : cut + 1);
  foundNodelists.clear();
  walkDir(pattern.c_str(), directory.c_str(), noteNodelist, 0, kThisDirectoryOnly, kFilesOnly);
  std::vector<std::pair<uint32_t, std::string>> found = std::move(foundNodelists);
  foundNodelists.clear();
  if (found.empty()) {
    reportNoNodelist(run, directory, pattern);
    return false;
  }
  // The newest by its time stamp; of two written in the same two seconds,
  // the one whose name sorts last (the later day number).
  const auto& newest = *std::max_element(found.begin(), found.end());
  // Never waited on: a FIFO put in the file's place since the walk.
  bool notRegular = false;
  autoPtr<FILE> file(openRegularFile(newest.second.c_str(), true, &notRegular));
  if (notRegular) {
    reportNotRegular(run, newest.second);
    return false;
  }
  if (!file) {
    reportError(run, "Cannot read nodelist %s: the views show no names\n",
                systemName(newest.second.c_str()).c_str());
    return false;
  }
  const Status read = nodelist.read(file.get(), newest.second, run.Address, run.NodelistZone);
  if (read.error() != 0) {
    reportError(run, "Cannot read nodelist %s: the views show no names\n",
                systemName(newest.second.c_str()).c_str());
    return false;
  }
  if (!read.ok()) {
    reportError(run, "Nodelist %s: %s: the views show no names\n",
                systemName(newest.second.c_str()).c_str(), read.reason().c_str());
    return false;
  }
  return true;
}

}  // namespace linktrail

#include "views/nodelist_file.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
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

bool isDayNumbered(const std::string& name) {
  const std::size_t dot = name.find_last_of('.');
  if (dot == std::string::npos || name.size() - dot != 4) return false;
  if (name.find_first_of("\\/:", dot) != std::string::npos) return false;
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(dot) + 1, name.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<std::string> chooseNodelist(const std::string& setting) {
  if (setting.empty()) return std::nullopt;
  const std::size_t cut = setting.find_last_of("\\/");
  const std::string directory = cut == std::string::npos ? "" : setting.substr(0, cut + 1);
  const std::string pattern = setting.substr(cut == std::string::npos ? 0 : cut + 1);
  foundNodelists.clear();
  walkDir(pattern.c_str(), directory.c_str(), noteNodelist, 0, kThisDirectoryOnly, kFilesOnly);
  std::vector<std::pair<uint32_t, std::string>> found = std::move(foundNodelists);
  foundNodelists.clear();
  // A pattern stands for the issues of a nodelist: the files named by their
  // day number, not the archives (NODELIST.Z15, .A15) that come beside them.
  if (pattern.find_first_of("*?") != std::string::npos)
    std::erase_if(found, [](const auto& file) { return !isDayNumbered(file.second); });
  if (found.empty()) return std::nullopt;
  // The newest by its time stamp; of two written in the same two seconds,
  // the one whose name sorts last (the later day number).
  return std::max_element(found.begin(), found.end())->second;
}

int32_t nodelistZone(const RunState& run) {
  return run.NodelistZone != 0 ? run.NodelistZone : run.AddressZone;
}

bool loadNodelist(RunState& run, Nodelist& nodelist) {
  if (run.Nodelist.empty()) return false;
  const std::optional<std::string> chosen = chooseNodelist(run.Nodelist);
  if (!chosen) {
    const std::size_t cut = run.Nodelist.find_last_of("\\/");
    reportNoNodelist(run, cut == std::string::npos ? "" : run.Nodelist.substr(0, cut + 1),
                     run.Nodelist.substr(cut == std::string::npos ? 0 : cut + 1));
    return false;
  }
  const std::string& name = *chosen;
  // Never waited on: a FIFO put in the file's place since the walk.
  bool notRegular = false;
  autoPtr<FILE> file(openRegularFile(name.c_str(), true, &notRegular));
  if (notRegular) {
    reportNotRegular(run, name);
    return false;
  }
  if (!file) {
    reportError(run, "Cannot read nodelist %s: the views show no names\n",
                systemName(name.c_str()).c_str());
    return false;
  }
  const Status read = nodelist.read(file.get(), name, run.Address, nodelistZone(run));
  if (read.error() != 0) {
    reportError(run, "Cannot read nodelist %s: the views show no names\n",
                systemName(name.c_str()).c_str());
    return false;
  }
  if (!read.ok()) {
    reportError(run, "Nodelist %s: %s: the views show no names\n", systemName(name.c_str()).c_str(),
                read.reason().c_str());
    return false;
  }
  if (nodelist.listed() == 0) {
    reportError(run, "Nodelist %s lists no system: the views show no names\n",
                systemName(name.c_str()).c_str());
    return false;
  }
  return true;
}

void checkNodelist(const RunState& run, int line, std::vector<ConfigFinding>* findings) {
  if (run.Nodelist.empty()) return;
  const std::string what = "Nodelist \"" + systemName(run.Nodelist.c_str()) + "\"";
  const std::optional<std::string> chosen = chooseNodelist(run.Nodelist);
  if (!chosen) {
    findings->push_back({line, what + (run.Nodelist.find_first_of("*?") != std::string::npos
                                           ? " matches no file named by a day number"
                                           : " names no file")});
    return;
  }
  // Named as the setting names its directory, not by the walk's full path.
  const std::size_t cut = run.Nodelist.find_last_of("\\/");
  const std::string file = systemName(
      ((cut == std::string::npos ? "" : run.Nodelist.substr(0, cut + 1)) +
       chosen->substr(
           chosen->find_last_of("\\/") == std::string::npos ? 0 : chosen->find_last_of("\\/") + 1))
          .c_str());
  bool notRegular = false;
  autoPtr<FILE> opened(openRegularFile(chosen->c_str(), true, &notRegular));
  if (!opened) {
    findings->push_back(
        {line, what + ": " + file + (notRegular ? " is not a regular file" : " cannot be read")});
    return;
  }
  Nodelist nodelist;
  const Status read = nodelist.read(opened.get(), *chosen, run.Address, nodelistZone(run));
  if (read.error() != 0)
    findings->push_back({line, what + ": " + file + " cannot be read"});
  else if (!read.ok())
    findings->push_back({line, what + ": " + file + ": " + read.reason()});
  else if (nodelist.listed() == 0)
    findings->push_back({line, what + ": " + file + " lists no system"});
}

}  // namespace linktrail

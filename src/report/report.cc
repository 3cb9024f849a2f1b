#include "report/report.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "base/file_names.h"
#include "lib/file_system.h"
#include "lib/wild_match.h"
#include "report/chain.h"
#include "report/print_chain.h"
#include "run/new_files.h"

namespace linktrail {

namespace {

constexpr std::size_t kLevelMarks = 256;

// Writes the report of one area under its temporary name and keeps it among
// the pass's new files; nothing for an area without records.
void draftReport(RunState& run, const std::string& key, Area& area, NewFiles& files) {
  if (!area.loaded) area.loadBase(run.DataDir);
  // An area without records keeps whatever report an earlier run left.
  if (area.records.empty()) return;

  const NodeAddress own = ownAddress(run, area);
  Chain root(own.net, own.node);
  std::vector<link> work = area.records;
  buildChain(root, work);

  // Binary mode with explicit CR LF: the report is the same file on every
  // build, as the DOS-family systems write text files. It takes the old
  // report's place only whole and on the disk, so that neither a kill, a
  // full disk nor a power loss ever leaves a cut report.
  const std::string name = reportFileName(run.DataDir, area.tag);
  NewFile file(name, reportTempFileName(name), "wb");
  if (!file) {
    reportUnwritten(run, file.temp(), file.status());
    return;
  }
  const int header = std::fprintf(file.get(), "/*{\r\n  Path for %s:\r\n", key.c_str());
  std::vector<bool> lastAtLevel(kLevelMarks, false);
  int depth = 1;
  printChain(file.get(), root, true, depth, lastAtLevel, run.Shift,
             kMaxReportBytes - static_cast<std::size_t>(std::max(header, 0)));
  keepDraft(run, files, std::move(file));
}

}  // namespace

void buildReports(RunState& run) {
  if (!run.buildMask) return;
  say(run, "Build pth files: ");
  NewFiles files(run.DataDir);
  for (auto& [key, area] : run.AreaTable) {
    if (wildMatch(run.buildMask->c_str(), key.c_str(), kFoldCase) != kWildMatched) continue;
    say(run, ".");
    draftReport(run, key, area, files);
    area.release();
  }
  commitFiles(run, files);
  say(run, "\n");
}

void writeReport(RunState& run, const std::string& key, Area& area) {
  NewFiles files(run.DataDir);
  draftReport(run, key, area, files);
  commitFiles(run, files);
}

}  // namespace linktrail

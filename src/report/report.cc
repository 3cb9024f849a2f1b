#include "report/report.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "base/file_names.h"
#include "lib/file_system.h"
#include "lib/owned.h"
#include "lib/wild_match.h"
#include "report/chain.h"
#include "report/print_chain.h"

namespace linktrail {

namespace {

constexpr std::size_t kLevelMarks = 256;

}  // namespace

void buildReports(RunState& run) {
  if (!run.buildMask) return;
  say(run, "Build pth files: ");
  for (auto& [key, area] : run.AreaTable) {
    if (wildMatch(run.buildMask->c_str(), key.c_str(), kFoldCase) != kWildMatched) continue;
    say(run, ".");
    writeReport(run, key, area);
  }
  say(run, "\n");
}

void writeReport(RunState& run, const std::string& key, Area& area) {
  if (!area.loaded) area.loadBase(run.DataDir);
  // An area without records keeps whatever report an earlier run left.
  if (area.records.empty()) return;

  const NodeAddress own = ownAddress(run, area);
  Chain root(own.net, own.node);
  std::vector<link> work = area.records;
  buildChain(root, work);

  // Binary mode with explicit CR LF: the report is the same file on every
  // build, as the DOS-family systems write text files.
  // It is written beside the old report and takes its place only whole, so
  // that a full disk or a kill never leaves a cut report.
  const std::string name = reportFileName(run.DataDir, area.tag);
  const std::string temp = reportTempFileName(name);
  autoPtr<FILE> file(createNewFile(temp.c_str(), "wb"));
  if (!file) {
    reportFileFailure(run, "Linktrail: cannot write %s: %s\n", systemName(temp.c_str()).c_str(),
                      file.status().reason().c_str());
    return;
  }
  const int header = std::fprintf(file.get(), "/*{\r\n  Path for %s:\r\n", key.c_str());
  std::vector<bool> lastAtLevel(kLevelMarks, false);
  int depth = 1;
  printChain(file.get(), root, true, depth, lastAtLevel, run.Shift,
             kMaxReportBytes - static_cast<std::size_t>(std::max(header, 0)));
  if (const Status closed = file.closeWritten(temp); !closed.ok()) {
    removeFile(temp.c_str());
    reportFileFailure(run, "Linktrail: cannot write %s: %s\n", systemName(temp.c_str()).c_str(),
                      closed.reason().c_str());
    return;
  }
  if (const Status replaced = replaceFile(temp.c_str(), name.c_str()); !replaced.ok()) {
    removeFile(temp.c_str());
    reportFileFailure(run, "Linktrail: cannot put %s in the place of %s: %s\n",
                      systemName(temp.c_str()).c_str(), systemName(name.c_str()).c_str(),
                      replaced.reason().c_str());
  }
}

}  // namespace linktrail

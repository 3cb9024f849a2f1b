#include "report/report.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "base/file_names.h"
#include "lib/file_system.h"
#include "lib/new_file.h"
#include "lib/wild_match.h"
#include "report/chain.h"
#include "report/print_chain.h"

namespace linktrail {

namespace {

constexpr std::size_t kLevelMarks = 256;

void reportUnwritten(RunState& run, const std::string& temp, const Status& failure) {
  reportFileFailure(run, "Linktrail: cannot write %s: %s\n", systemName(temp.c_str()).c_str(),
                    failure.reason().c_str());
}

// Writes the report of one area under its temporary name for `batch` and
// adds it to `drafts`; nothing for an area without records, and a failure
// reported.
void draftReport(RunState& run, const std::string& key, Area& area, CommitBatch& batch,
                 std::vector<NewFile>* drafts) {
  if (!area.loaded) area.loadBase(run.DataDir);
  // An area without records keeps whatever report an earlier run left.
  if (area.records.empty()) return;

  const NodeAddress own = ownAddress(run, area);
  Chain root(own.net, own.node);
  std::vector<link> work = area.records;
  buildChain(root, work);

  // Binary mode with explicit CR LF: the report is the same file on every
  // build, as the DOS-family systems write text files.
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
  if (const Status finished = file.finish(batch); !finished.ok()) {
    reportUnwritten(run, file.temp(), finished);
    return;
  }
  drafts->push_back(std::move(file));
}

// Puts the drafts in the places of the old reports once their data is on
// the disk, so that neither a kill, a full disk nor a power loss ever leaves
// a cut report.
void putReports(RunState& run, CommitBatch& batch, std::vector<NewFile>& drafts) {
  if (const Status synced = batch.syncData(); !synced.ok()) {
    for (NewFile& draft : drafts) {
      draft.discard();
      reportUnwritten(run, draft.temp(), synced);
    }
    return;
  }
  for (NewFile& draft : drafts)
    if (const Status replaced = draft.commit(); !replaced.ok())
      reportFileFailure(run, "Linktrail: cannot put %s in the place of %s: %s\n",
                        systemName(draft.temp().c_str()).c_str(),
                        systemName(draft.target().c_str()).c_str(), replaced.reason().c_str());
  if (const Status names = batch.syncNames(); !names.ok()) reportUnsynced(run, names);
}

}  // namespace

void buildReports(RunState& run) {
  if (!run.buildMask) return;
  say(run, "Build pth files: ");
  CommitBatch batch(run.DataDir);
  std::vector<NewFile> drafts;
  for (auto& [key, area] : run.AreaTable) {
    if (wildMatch(run.buildMask->c_str(), key.c_str(), kFoldCase) != kWildMatched) continue;
    say(run, ".");
    draftReport(run, key, area, batch, &drafts);
  }
  putReports(run, batch, drafts);
  say(run, "\n");
}

void writeReport(RunState& run, const std::string& key, Area& area) {
  CommitBatch batch(run.DataDir);
  std::vector<NewFile> drafts;
  draftReport(run, key, area, batch, &drafts);
  putReports(run, batch, drafts);
}

}  // namespace linktrail

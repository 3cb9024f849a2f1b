#include "clean/clean.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/file_names.h"
#include "clean/auto_kill.h"
#include "clean/clean_events.h"
#include "lib/ascii.h"
#include "lib/dir_walk.h"
#include "lib/file_system.h"

namespace linktrail {

namespace {

constexpr int32_t kNoUserValue = 0;  // removeIfEmpty needs none

const char kNeverFedCommented[] =
    "Linktrail: area %s has had no mail yet and is killed; its AREA line in %s is commented "
    "out and comes back with its first mail\n";
const char kNeverFedDropped[] =
    "Linktrail: area %s has had no mail yet and is killed; its AREA line in %s is dropped "
    "(NoComment)\n";

void removeIfEmpty(const char* path, const DirEntry& entry, int32_t /*user*/) {
  if (entry.size == 0) removeFile(path);
}

// After an area's base, read before, lost its old records (`before` were
// there): true when records stay. A base that
// loses nothing is left as it is, its time included: on a hub most bases
// lose nothing on most days, and the time of a base tells when its routes
// last changed. One that lost records is changed until its save (among
// `aged`) puts them on the disk.
bool keptRecords(Area& area, std::size_t before, std::vector<Area*>& aged) {
  if (area.records.empty()) return false;
  if (area.records.size() != before) area.changed = true;
  if (area.changed || !area.asStored)
    aged.push_back(&area);
  else
    area.release();
  return true;
}

}  // namespace

void sweepEmptyBases(const std::string& dataDir) {
  walkDir(kBaseFilePattern, dataDir.c_str(), removeIfEmpty, kNoUserValue, kThisDirectoryOnly,
          kFilesOnly);
}

void cleanBases(RunState& run) {
  say(run, "Clean ptb files: ");
  std::vector<std::string> deadAreas;
  std::vector<Area*> aged;
  CleanEvents events(run);
  for (auto& [key, area] : run.AreaTable) {
    say(run, ".");
    const bool reportedByScan = area.loaded;
    if (!area.loaded) area.loadBase(run.DataDir);
    if (!area.readStatus.ok()) {
      // A base that cannot be read is not empty: its area is not dead.
      if (!reportedByScan)
        reportFileFailure(run, "Linktrail: cannot read %s: %s; the area is left alone\n",
                          systemBaseFileName(run.DataDir, area.tag).c_str(),
                          area.readStatus.reason().c_str());
      continue;
    }
    events.before(run, area);
    const std::size_t before = area.records.size();
    area.dropOld(run.runDay);
    events.after(run, key, area);
    if (keptRecords(area, before, aged)) continue;
    // A dead area takes its routes and its report along; removeFile also
    // deletes read-only files, and a file that is not there is no error.
    const std::string base = baseFileName(run.DataDir, area.tag);
    const bool hadBase = pathKind(base.c_str()) != PathKind::kMissing;
    removeFile(base.c_str());
    removeFile(reportFileName(run.DataDir, area.tag).c_str());
    logLine(run, "Kill area %s\n", escapeControls(key).c_str());
    events.killed(key, area);
    // An area configured a moment ago dies at its first clean: the sysop
    // hears of it by the cron mail, not only from the log.
    if (!hadBase && run.cfgFile)
      reportError(run, run.NoComment ? kNeverFedDropped : kNeverFedCommented,
                  escapeControls(key).c_str(), systemName(run.cfgFile->c_str()).c_str());
    deadAreas.push_back(key);
  }
  // The aged bases are saved together, as the save pass saves its own.
  const Status names = saveBases(run.DataDir, aged, [&](const Area& area, const Status& failure) {
    reportFileFailure(run, "Linktrail: cannot save %s: %s\n",
                      systemBaseFileName(run.DataDir, area.tag).c_str(), failure.reason().c_str());
  });
  if (!names.ok()) reportUnsynced(run, names);
  for (Area* area : aged) area->release();
  sweepEmptyBases(run.DataDir);
  if (!deadAreas.empty()) autoKill(run, deadAreas);
  events.write(run);
  say(run, "\n");
}

}  // namespace linktrail

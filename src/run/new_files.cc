/*
 * Takes a pass's output from temporary names to final ones in two stages. draftFile writes a text
 * and gives it to keepDraft, which finishes it into the batch and stores it in files.drafts;
 * commitFiles later syncs the data, commits each draft and syncs the names. files.failed carries
 * an earlier failure forward, and commitFiles leaves drafts empty on every way out.
 */
#include "run/new_files.h"

#include <cstdio>
#include <utility>

namespace linktrail {

void reportUnwritten(RunState& run, const std::string& temp, const Status& failure) {
  reportFileFailure(run, "Linktrail: cannot write %s: %s\n", systemName(temp.c_str()).c_str(),
                    failure.reason().c_str());
}

void keepDraft(RunState& run, NewFiles& files, NewFile file) {
  if (const Status finished = file.finish(files.batch); !finished.ok()) {
    reportUnwritten(run, file.temp(), finished);
    files.failed = true;
    return;
  }
  files.drafts.push_back(std::move(file));
}

bool draftFile(RunState& run, NewFiles& files, const std::string& target, const std::string& temp,
               const char* mode, const std::string& text) {
  NewFile file(target, temp, mode);
  if (!file) {
    reportUnwritten(run, file.temp(), file.status());
    files.failed = true;
    return false;
  }
  if (std::fwrite(text.data(), 1, text.size(), file.get()) != text.size()) {
    reportUnwritten(run, file.temp(), Status::lastSystemError(file.temp()));
    files.failed = true;
    return false;
  }
  // keepDraft returns nothing, so a list that has grown is the sign that the file was kept.
  const std::size_t before = files.drafts.size();
  keepDraft(run, files, std::move(file));
  return files.drafts.size() > before;
}

void commitFiles(RunState& run, NewFiles& files, bool whole) {
  // Without whole, an earlier failure does not hold back the drafts that were finished.
  if (whole && files.failed) {
    files.drafts.clear();  // each one removes its temporary
    return;
  }
  // Data that may not be on the disk never takes a file's name.
  if (const Status synced = files.batch.syncData(); !synced.ok()) {
    for (NewFile& draft : files.drafts) reportUnwritten(run, draft.temp(), synced);
    files.drafts.clear();
    return;
  }
  // A draft that fails to commit is reported, and the rest still go ahead.
  for (NewFile& draft : files.drafts)
    if (const Status replaced = draft.commit(); !replaced.ok())
      reportFileFailure(run, "Linktrail: cannot put %s in the place of %s: %s\n",
                        systemName(draft.temp().c_str()).c_str(),
                        systemName(draft.target().c_str()).c_str(), replaced.reason().c_str());
  files.drafts.clear();
  if (const Status names = files.batch.syncNames(); !names.ok()) reportUnsynced(run, names);
}

}  // namespace linktrail

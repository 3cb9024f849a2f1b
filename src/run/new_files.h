// The new files of a pass (reports, views, the route page), each written
// whole under its temporary name (NewFile) and put in its target's place
// together with the others of its directory once their data is on the disk
// (CommitBatch); every failure reported with the usual prefix and the
// system's reason.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "lib/file_system.h"
#include "lib/new_file.h"
#include "run/run_state.h"

namespace linktrail {

// The files of one directory on their way to their places.
struct NewFiles {
  explicit NewFiles(std::string directory) : batch(std::move(directory)) {}

  CommitBatch batch;
  std::vector<NewFile> drafts;  // finished, waiting for the batch's data sync
  bool failed = false;          // a file could not be written
};

// "Linktrail: cannot write TEMP: reason", for a file that could not be
// written whole under its temporary name.
void reportUnwritten(RunState& run, const std::string& temp, const Status& failure);

// A file finished (its bytes written): handed to the batch and kept among the
// drafts, or reported and gone (files.failed set).
void keepDraft(RunState& run, NewFiles& files, NewFile file);

// Writes `text` whole as a new file for `target` (under `temp`, in mode "w"
// or "wb") and keeps it among the drafts; false when it failed (reported).
bool draftFile(RunState& run, NewFiles& files, const std::string& target, const std::string& temp,
               const char* mode, const std::string& text);

// Puts the drafts in their targets' places once their data is on the disk,
// then the directory's names; with `whole`, only when no file of them
// failed, so that the old files stay together. Failures are reported.
void commitFiles(RunState& run, NewFiles& files, bool whole = false);

}  // namespace linktrail

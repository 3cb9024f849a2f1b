#include "run/config_rewrite.h"

#include <utility>

#include "base/file_names.h"
#include "lib/ascii.h"
#include "lib/owned.h"
#include "lib/path.h"
#include "run/config_piece.h"

namespace linktrail {

namespace {

// Names of one file to the DOS-family systems, which ignore letter case.
bool sameFileName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const char x = asciiUpper(a[i]);
    const char y = asciiUpper(b[i]);
    if (x != y && !((x == '\\' || x == '/') && (y == '\\' || y == '/'))) return false;
  }
  return true;
}

bool fileExists(const std::string& name) {
  return static_cast<bool>(autoPtr<FILE>(name.c_str(), "rb"));
}

// Copies a file byte for byte, for `batch`; a partial copy is removed again.
Status copyFile(const std::string& from, const std::string& to, CommitBatch& batch) {
  autoPtr<FILE> in(from.c_str(), "rb");
  if (!in) return in.status();
  autoPtr<FILE> out(createNewFile(to.c_str(), "wb"));
  if (!out) return out.status();
  char block[16384];
  Status copied;
  while (const std::size_t got = std::fread(block, 1, sizeof block, in.get())) {
    if (std::fwrite(block, 1, got, out.get()) != got) {
      copied = Status::lastSystemError(to);
      break;
    }
  }
  if (copied.ok() && std::ferror(in.get()) != 0) copied = Status::lastSystemError(from);
  if (copied.ok()) copied = batch.written(out.get(), to);
  if (Status closed = out.closeWritten(to); copied.ok()) copied = std::move(closed);
  if (!copied.ok()) removeFile(to.c_str());
  return copied;
}

// Writes the new text into the temporary file, for `batch`. A failure names
// the file it is about, the configuration or the temporary file.
Status writeRewrite(const std::string& config, const std::string& temp, ConfigRewriter& rewriter,
                    CommitBatch& batch) {
  autoPtr<FILE> in(config.c_str(), "r");
  if (!in) return in.status();
  autoPtr<FILE> out(createNewFile(temp.c_str(), "w"));
  if (!out) return out.status();
  std::string piece;
  // The rewrite judges the pieces the reader reads, each as a line of its
  // own, and copies their bytes unchanged.
  while (readRawPiece(in.get(), &piece)) rewriter.piece(out.get(), piece);
  rewriter.finish(out.get());
  if (std::ferror(in.get()) != 0) return Status::lastSystemError(config);
  Status closed = batch.written(out.get(), temp);
  if (Status done = out.closeWritten(temp); closed.ok()) closed = std::move(done);
  if (!closed.ok()) return closed;
  // The new text keeps the old file's permissions (a read-only one stays so);
  // a failure there is one of the new text's.
  if (const Status kept = copyFileMode(config.c_str(), temp.c_str()); !kept.ok())
    return Status::systemError(temp, kept.error());
  return {};
}

}  // namespace

bool rewriteConfig(RunState& run, ConfigRewriter& rewriter, ReplaceOperation replace) {
  if (!run.cfgFile) return false;
  const std::string& config = *run.cfgFile;
  const char* cfg = config.c_str();
  const std::string temp = configTempFileName(config);
  const std::string backup = configBackupFileName(config);
  // The messages name the files as the system writes them.
  const std::string shownConfig = systemName(cfg);
  const std::string shownTemp = systemName(temp.c_str());
  const std::string shownBackup = systemName(backup.c_str());
  // A configuration file named *.bak or *.$$$ would be overwritten by its own
  // backup or copy.
  if (sameFileName(temp, config) || sameFileName(backup, config)) {
    reportFileFailure(run, "Linktrail: cannot rewrite %s under its own name; it is unchanged\n",
                      shownConfig.c_str());
    return false;
  }

  // The new text and the backup are on the disk before the new text takes
  // the configuration's name, and that name is after it.
  CommitBatch batch(directoryOf(config));
  if (const Status written = writeRewrite(config, temp, rewriter, batch); !written.ok()) {
    removeFile(temp.c_str());
    if (written.file() == config)
      reportFileFailure(run, "Linktrail: cannot read %s: %s; it is unchanged\n",
                        shownConfig.c_str(), written.reason().c_str());
    else
      reportFileFailure(run, "Linktrail: cannot write %s: %s; %s is unchanged\n", shownTemp.c_str(),
                        written.reason().c_str(), shownConfig.c_str());
    return false;
  }

  // The old text goes to the backup as a copy, so that the configuration
  // file never leaves its name: a run started after a crash at any point
  // finds the old text or the new one there.
  removeFile(backup.c_str());
  // The copy is as private as the file: a 0600 configuration's old text
  // must not turn up readable to all.
  Status kept = copyFile(config, backup, batch);
  if (kept.ok()) kept = copyFileMode(cfg, backup.c_str());
  if (!kept.ok()) {
    removeFile(temp.c_str());
    reportFileFailure(run, "Linktrail: cannot keep the old text of %s as %s: %s; it is unchanged\n",
                      shownConfig.c_str(), shownBackup.c_str(), kept.reason().c_str());
    return false;
  }
  if (const Status synced = batch.syncData(); !synced.ok()) {
    removeFile(temp.c_str());
    reportFileFailure(run, "Linktrail: cannot write %s: %s; %s is unchanged\n", shownTemp.c_str(),
                      synced.reason().c_str(), shownConfig.c_str());
    return false;
  }
  const Status replaced = replace(temp.c_str(), cfg);
  if (replaced.ok()) {
    if (const Status names = batch.syncNames(); !names.ok()) reportUnsynced(run, names);
    return true;
  }
  const std::string reason = replaced.reason();

  // A system that cannot replace in one step may have let go of the old file
  // before the move failed: the backup then goes back under its name.
  if (fileExists(config)) {
    removeFile(temp.c_str());
    reportFileFailure(run, "Linktrail: cannot put %s in the place of %s: %s; it is unchanged\n",
                      shownTemp.c_str(), shownConfig.c_str(), reason.c_str());
  } else if (renameFile(backup.c_str(), cfg).ok()) {
    removeFile(temp.c_str());
    reportFileFailure(run,
                      "Linktrail: cannot put %s in the place of %s: %s; its old text was moved "
                      "back from %s\n",
                      shownTemp.c_str(), shownConfig.c_str(), reason.c_str(), shownBackup.c_str());
  } else {
    reportFileFailure(run,
                      "Linktrail: cannot put %s in the place of %s nor move %s back: %s; the old "
                      "text is in %s, the new text in %s\n",
                      shownTemp.c_str(), shownConfig.c_str(), shownBackup.c_str(), reason.c_str(),
                      shownBackup.c_str(), shownTemp.c_str());
  }
  return false;
}

}  // namespace linktrail

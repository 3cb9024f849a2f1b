#include "clean/clean.h"

#include <cstdio>

#include "base/file_names.h"
#include "lib/ascii.h"
#include "lib/date_time.h"
#include "lib/dir_walk.h"
#include "lib/owned.h"
#include "run/config.h"

namespace linktrail {

namespace {

// The configuration file is read as its reader reads it: pieces of at most
// 1023 characters through the line feed, so a longer line arrives in pieces
// and each piece is judged as a line of its own.
constexpr std::size_t kPieceLength = 1023;

// One piece, as the reader reads it: CR LF counts as one character, as text
// mode reads it on the DOS-family systems, but both bytes stay in the piece
// so that the line keeps its own end. A stray NUL byte is copied along
// instead of cutting off the rest of its piece. False at the end of the file.
bool readPiece(FILE* file, std::string* piece) {
  piece->clear();
  std::size_t counted = 0;
  while (counted < kPieceLength) {
    const int c = std::getc(file);
    if (c == EOF) break;
    if (c == '\r') {
      const int after = std::getc(file);
      if (after == '\n') {
        *piece += "\r\n";
        break;
      }
      if (after != EOF) std::ungetc(after, file);
    }
    *piece += static_cast<char>(c);
    ++counted;
    if (c == '\n') break;
  }
  return !piece->empty();
}

// Any line whose first four letters are AREA, in any case, is an Area
// statement to the reader (Areafix lines included).
bool isAreaStatement(const char* line) {
  return startsWithNoCase(line, "AREA");
}

// The area key the reader forms for an Area statement: one line end (LF or
// CR LF) removed, the second word (words end at blanks and line feeds) in
// capitals. Empty for any other line and for a statement without a tag.
std::string statementKey(const char* piece) {
  if (!isAreaStatement(piece)) return {};
  std::string line = piece;
  if (!line.empty() && line.back() == '\n') {
    line.pop_back();
    if (!line.empty() && line.back() == '\r') line.pop_back();
  }
  std::size_t pos = 0;
  std::string word;
  for (int n = 0; n < 2; ++n) {
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\n')) ++pos;
    if (pos >= line.size()) return {};
    const std::size_t start = pos;
    while (pos < line.size() && line[pos] != ' ' && line[pos] != '\n') ++pos;
    word.assign(line, start, pos - start);
  }
  return areaKey(word);
}

bool isDead(const std::string& key, const std::vector<std::string>& deadAreas) {
  if (key.empty()) return false;
  for (const std::string& dead : deadAreas)
    if (dead == key) return true;
  return false;
}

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

// Copies a file byte for byte; a partial copy is removed again. True when the
// whole file was copied.
bool copyFile(const std::string& from, const std::string& to) {
  autoPtr<FILE> in(from.c_str(), "rb");
  if (!in) return false;
  autoPtr<FILE> out(to.c_str(), "wb");
  if (!out) return false;
  char block[16384];
  bool copied = true;
  while (const std::size_t got = std::fread(block, 1, sizeof block, in.get())) {
    if (std::fwrite(block, 1, got, out.get()) != got) {
      copied = false;
      break;
    }
  }
  copied = copied && std::ferror(in.get()) == 0;
  copied = out.close() == 0 && copied;
  if (!copied) removeFile(to.c_str());
  return copied;
}

// Copies the configuration into the temporary file with the dead areas'
// lines commented out or dropped. False when a file could not be opened
// (*opened false, nothing counted then) or the copy is incomplete.
bool writeRewrite(RunState& run, const std::string& config, const std::string& temp,
                  const std::vector<std::string>& deadAreas, bool* opened) {
  *opened = false;
  autoPtr<FILE> in(config.c_str(), "r");
  if (!in) return false;
  autoPtr<FILE> out(temp.c_str(), "w");
  if (!out) return false;
  *opened = true;
  std::string piece;
  while (readPiece(in.get(), &piece)) {
    if (isDead(statementKey(piece.c_str()), deadAreas)) {
      ++run.killAreaCount;
      if (run.NoComment) continue;
      std::fprintf(out.get(), "; Autokilled at %s\n", dateTimeText().c_str());
      std::fputs("; ", out.get());
    }
    // The piece keeps its own line end, or none on a last line without one.
    std::fwrite(piece.data(), 1, piece.size(), out.get());
  }
  const bool complete = std::ferror(in.get()) == 0 && std::ferror(out.get()) == 0;
  return out.close() == 0 && complete;
}

void removeIfEmpty(const char* path, const DirEntry& entry, int32_t /*user*/) {
  if (entry.size == 0) removeFile(path);
}

}  // namespace

void sweepEmptyBases(const std::string& dataDir) {
  walkDir(kBaseFilePattern, dataDir.c_str(), removeIfEmpty, 0, false, false);
}

void autoKill(RunState& run, const std::vector<std::string>& deadAreas, ReplaceOperation replace) {
  if (!run.cfgFile) return;
  const std::string& config = *run.cfgFile;
  const std::string temp = configTempFileName(config);
  const std::string backup = configBackupFileName(config);
  FILE* errors = run.errors;
  // A configuration file named *.bak or *.$$$ would be overwritten by its own
  // backup or copy.
  if (sameFileName(temp, config) || sameFileName(backup, config)) {
    std::fprintf(errors, "Linktrail: cannot rewrite %s under its own name; it is unchanged\n",
                 config.c_str());
    std::fflush(errors);
    return;
  }

  bool opened = false;
  if (!writeRewrite(run, config, temp, deadAreas, &opened)) {
    if (!opened) return;  // nothing was written, nothing to say
    removeFile(temp.c_str());
    std::fprintf(errors, "Linktrail: cannot write %s; %s is unchanged\n", temp.c_str(),
                 config.c_str());
    std::fflush(errors);
    return;
  }

  // The old text goes to the backup as a copy, so that the configuration
  // file never leaves its name: a run started after a crash at any point
  // finds the old text or the new one there.
  removeFile(backup.c_str());
  if (!copyFile(config, backup)) {
    removeFile(temp.c_str());
    std::fprintf(errors, "Linktrail: cannot keep the old text of %s as %s; it is unchanged\n",
                 config.c_str(), backup.c_str());
    std::fflush(errors);
    return;
  }
  if (replace(temp.c_str(), config.c_str()) == 0) return;

  // A system that cannot replace in one step may have let go of the old file
  // before the move failed: the backup then goes back under its name.
  if (fileExists(config)) {
    removeFile(temp.c_str());
    std::fprintf(errors, "Linktrail: cannot put %s in the place of %s; it is unchanged\n",
                 temp.c_str(), config.c_str());
  } else if (renameFile(backup.c_str(), config.c_str()) == 0) {
    removeFile(temp.c_str());
    std::fprintf(errors,
                 "Linktrail: cannot put %s in the place of %s; its old text was moved back "
                 "from %s\n",
                 temp.c_str(), config.c_str(), backup.c_str());
  } else {
    std::fprintf(errors,
                 "Linktrail: cannot put %s in the place of %s nor move %s back: the old text "
                 "is in %s, the new text in %s\n",
                 temp.c_str(), config.c_str(), backup.c_str(), backup.c_str(), temp.c_str());
  }
  std::fflush(errors);
}

void cleanBases(RunState& run) {
  say(run, "Clean ptb files: ");
  std::vector<std::string> deadAreas;
  for (auto& [key, area] : run.AreaTable) {
    say(run, ".");
    area.purgeOld(run.DataDir, run.runDay);
    if (!area.records.empty()) continue;
    // A dead area takes its routes and its report along; removeFile also
    // deletes read-only files, and a file that is not there is no error.
    removeFile(baseFileName(run.DataDir, area.tag).c_str());
    removeFile(reportFileName(run.DataDir, area.tag).c_str());
    deadAreas.push_back(key);
  }
  sweepEmptyBases(run.DataDir);
  if (!deadAreas.empty()) autoKill(run, deadAreas);
  say(run, "\n");
}

}  // namespace linktrail

#include "route/area_revival.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "lib/owned.h"
#include "run/area_statement.h"
#include "run/config_piece.h"
#include "run/config_rewrite.h"
#include "run/text_failure.h"

namespace linktrail {

namespace {

bool startsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::strlen(prefix), prefix) == 0;
}

std::string withoutLineEnd(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// Follows the pieces of the configuration and tells which of them is a
// statement of `key` that the clean pass commented out: the piece after its
// mark, with "; " before the statement.
class KilledLines {
 public:
  explicit KilledLines(const std::string& key) : key_(key) {}

  // True when `piece` is the next killed statement of the key.
  bool isKilled(const std::string& piece) {
    const bool afterMark = afterMark_;
    afterMark_ = startsWith(piece, kAutokilledMark);
    if (!afterMark || !startsWith(piece, kKilledLinePrefix)) return false;
    const std::string statement = piece.substr(std::strlen(kKilledLinePrefix));
    return statementAreaKey(statement.c_str()) == key_;
  }

 private:
  const std::string& key_;
  bool afterMark_ = false;
};

// Copies the configuration with the last killed statement of a key brought
// back: its mark is held back until the piece after it shows whether it goes.
class RevivingRewriter : public ConfigRewriter {
 public:
  RevivingRewriter(const std::string& key, int which) : lines_(key), which_(which) {}

  void piece(FILE* out, const std::string& text) override {
    if (lines_.isKilled(text) && ++seen_ == which_) {
      held_.clear();
      const std::string statement = text.substr(std::strlen(kKilledLinePrefix));
      std::fwrite(statement.data(), 1, statement.size(), out);
      return;
    }
    finish(out);
    if (startsWith(text, kAutokilledMark))
      held_ = text;
    else
      std::fwrite(text.data(), 1, text.size(), out);
  }

  void finish(FILE* out) override {
    std::fwrite(held_.data(), 1, held_.size(), out);
    held_.clear();
  }

 private:
  KilledLines lines_;
  const int which_;
  int seen_ = 0;
  std::string held_;
};

// The last killed statement of `key` and how many there are; 0 when none.
int lastKilledStatement(const RunState& run, const std::string& key, std::string* statement) {
  if (!run.cfgFile) return 0;
  autoPtr<FILE> in(run.cfgFile->c_str(), "r");
  if (!in) return 0;
  KilledLines lines(key);
  int count = 0;
  std::string piece;
  while (readRawPiece(in.get(), &piece)) {
    if (!lines.isKilled(piece)) continue;
    ++count;
    *statement = withoutLineEnd(piece.substr(std::strlen(kKilledLinePrefix)));
  }
  return count;
}

}  // namespace

std::optional<KilledArea> killedArea(const RunState& run, const std::string& key) {
  std::string statement;
  const int count = lastKilledStatement(run, key, &statement);
  if (count == 0) return std::nullopt;
  try {
    std::string parsedKey;
    Area area = parseAreaStatement(run, statement.c_str(), &parsedKey);
    if (parsedKey != key) return std::nullopt;
    return KilledArea{std::move(area), count};
  } catch (const TextFailure&) {
    return std::nullopt;  // a line the reader would refuse stays a comment
  }
}

bool reviveAreaLine(RunState& run, const std::string& key, int which) {
  RevivingRewriter rewriter(key, which);
  return rewriteConfig(run, rewriter);
}

std::string revivedAreaLine(const std::string& key) {
  const int width = 30;
  std::string line = "Revive old area ";
  if (key.size() < static_cast<std::size_t>(width)) line.append(width - key.size(), ' ');
  return line + key + "\n";
}

}  // namespace linktrail

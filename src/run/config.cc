#include "run/config.h"

#include <algorithm>
#include <cstring>

#include "lib/ascii.h"
#include "run/area_statement.h"
#include "run/config_piece.h"

namespace linktrail {

namespace {

const char* skipBlanks(const char* p) {
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}

// Backslash rule of PktPath and DataDir: the value always ends in "\".
std::string directoryValue(const char* value) {
  std::string path = value;
  if (path.empty() || path.back() != '\\') path += '\\';
  return path;
}

enum class Keyword {
  KillPkt,
  PktPath,
  DataDir,
  Log,
  Shift,
  Default,
  NoComment,
  Address,
  Nodelist,
  SilentDays
};

struct KeywordName {
  const char* text;
  Keyword keyword;
};

// Tried in this order, after the Area statement; the first match wins.
constexpr KeywordName kKeywords[] = {
    {"KillPkt", Keyword::KillPkt},     {"PktPath", Keyword::PktPath},
    {"DataDir", Keyword::DataDir},     {"Log", Keyword::Log},
    {"Shift", Keyword::Shift},         {"Default", Keyword::Default},
    {"NoComment", Keyword::NoComment}, {"Address", Keyword::Address},
    {"Nodelist", Keyword::Nodelist},   {"SilentDays", Keyword::SilentDays},
};

// "Nodelist PATTERN [ZONE]".
void nodelistValue(RunState& run, const char* value) {
  const char* end = value;
  while (*end != '\0' && *end != ' ' && *end != '\t') ++end;
  run.Nodelist.assign(value, end);
  run.NodelistZone = std::max(leadingInt(end), int32_t{0});
}

void applyStatement(RunState& run, const std::string& line) {
  if (isAreaStatement(line.c_str())) {
    std::string key;
    Area area = parseAreaStatement(run, line.c_str(), &key);
    run.AreaTable.insert(key, area);
    return;
  }
  for (const KeywordName& k : kKeywords) {
    if (!startsWithNoCase(line.c_str(), k.text)) continue;
    const char* value = skipBlanks(line.c_str() + std::strlen(k.text));
    switch (k.keyword) {
      case Keyword::KillPkt:
        if (startsWithNoCase(value, "yes"))
          run.KillPkt = true;
        else if (startsWithNoCase(value, "no"))
          run.KillPkt = false;
        break;
      case Keyword::PktPath:
        run.PktPath = directoryValue(value);
        break;
      case Keyword::DataDir:
        run.DataDir = directoryValue(value);
        break;
      case Keyword::Log:
        run.Log = value;
        break;
      case Keyword::Shift:
        if (int32_t n = leadingInt(value); n >= 1) run.Shift = n;
        break;
      case Keyword::Default:
        if (int32_t n = leadingInt(value); n >= 1) run.Default = n;
        break;
      case Keyword::NoComment:
        run.NoComment = true;
        break;
      case Keyword::Address:
        if (!scanNetNode(value, &run.Address)) {
          std::fprintf(run.errors, "Invalid address %s\n", value);
          std::fflush(run.errors);
        }
        break;
      case Keyword::Nodelist:
        nodelistValue(run, value);
        break;
      case Keyword::SilentDays:
        // 0 is a valid value here, so a value without a number must not read as 0.
        if (int32_t n = 0; scanInt(value, &n) != nullptr && n >= 0) run.SilentDays = n;
        break;
    }
    return;
  }
}

}  // namespace

void readConfig(RunState& run, FILE* file) {
  std::string piece;
  while (readPiece(file, &piece)) {
    if (piece[0] == ';' || piece[0] == '#') continue;
    chopLineEnd(&piece);
    applyStatement(run, piece);
  }
}

}  // namespace linktrail

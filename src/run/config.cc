#include "run/config.h"

#include <cstring>

#include "base/file_names.h"
#include "lib/ascii.h"
#include "run/text_failure.h"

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

// Removes one line end, LF or CR LF.
void chopLineEnd(std::string* line) {
  if (!line->empty() && line->back() == '\n') {
    line->pop_back();
    if (!line->empty() && line->back() == '\r') line->pop_back();
  }
}

// The next piece of a line: at most kPieceLength characters, up to and
// including a line feed. CR LF counts as one line feed, as text mode reads it
// on the DOS-family systems, so the pieces are the same on every build. The
// piece ends at a zero byte, as the C string it was read into would. False at
// the end of the file.
constexpr std::size_t kPieceLength = 1023;

bool readPiece(FILE* file, std::string* piece) {
  piece->clear();
  int c = 0;
  while (piece->size() < kPieceLength && (c = std::getc(file)) != EOF) {
    if (c == '\r') {
      const int after = std::getc(file);
      if (after == '\n')
        c = '\n';
      else if (after != EOF)
        std::ungetc(after, file);
    }
    piece->push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  if (piece->empty()) return false;
  piece->resize(std::strlen(piece->c_str()));
  return true;
}

enum class Keyword { Area, KillPkt, PktPath, DataDir, Log, Shift, Default, NoComment, Address };

struct KeywordName {
  const char* text;
  Keyword keyword;
};

// Tried in this order; the first match wins.
constexpr KeywordName kKeywords[] = {
    {"Area", Keyword::Area},       {"KillPkt", Keyword::KillPkt},
    {"PktPath", Keyword::PktPath}, {"DataDir", Keyword::DataDir},
    {"Log", Keyword::Log},         {"Shift", Keyword::Shift},
    {"Default", Keyword::Default}, {"NoComment", Keyword::NoComment},
    {"Address", Keyword::Address},
};

void applyStatement(RunState& run, const std::string& line) {
  for (const KeywordName& k : kKeywords) {
    if (!startsWithNoCase(line.c_str(), k.text)) continue;
    const char* value = skipBlanks(line.c_str() + std::strlen(k.text));
    switch (k.keyword) {
      case Keyword::Area: {
        std::string key;
        Area area = parseAreaStatement(run, line.c_str(), &key);
        run.AreaTable.insert(key, area);
        break;
      }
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
    }
    return;
  }
}

}  // namespace

std::string areaKey(const std::string& tag) {
  std::string key = tag;
  for (char& c : key) c = asciiUpper(c);
  return key;
}

Area parseAreaStatement(const RunState& run, const char* line, std::string* key) {
  std::string statement = line;
  chopLineEnd(&statement);
  auto fail = [&]() -> TextFailure { return TextFailure{"Incorrect line: \"" + statement + "\""}; };

  Area area(run.Default);
  std::string keyword;
  std::string tag;
  std::string days;
  std::string address;
  // Words are separated by blanks and line feeds only: a tab belongs to the
  // word, and quotes have no meaning here.
  std::size_t pos = 0;
  auto take = [&](std::string* word) {
    while (pos < statement.size() && (statement[pos] == ' ' || statement[pos] == '\n')) ++pos;
    if (pos >= statement.size()) return false;
    const std::size_t start = pos;
    while (pos < statement.size() && statement[pos] != ' ' && statement[pos] != '\n') ++pos;
    word->assign(statement, start, pos - start);
    return true;
  };
  if (!take(&keyword) || !take(&tag)) throw fail();
  *key = areaKey(tag);
  area.tag = fileTag(*key);
  if (!take(&days)) throw fail();
  area.keepDays = leadingInt(days.c_str());
  if (take(&address)) {
    NodeAddress own;
    if (!scanNetNode(address.c_str(), &own)) throw fail();
    area.ownNet = own.net;
    area.ownNode = own.node;
  } else {
    area.ownNet = run.Address.net;
    area.ownNode = run.Address.node;
  }
  return area;
}

void readConfig(RunState& run, FILE* file) {
  std::string piece;
  while (readPiece(file, &piece)) {
    if (piece[0] == ';' || piece[0] == '#') continue;
    chopLineEnd(&piece);
    applyStatement(run, piece);
  }
}

}  // namespace linktrail

#include "run/config.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "lib/ascii.h"
#include "lib/file_system.h"
#include "run/area_statement.h"
#include "run/config_piece.h"
#include "run/msgbase_config.h"
#include "run/text_failure.h"

namespace linktrail {

namespace {

const char* skipBlanks(const char* p) {
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}

// Backslash rule of PktPath and DataDir: the value always ends in a
// separator, "\\" unless it ends in "/", which every system takes as well;
// a second one would show in every name made of it.
std::string directoryValue(const char* value) {
  std::string path = value;
  if (path.empty() || (path.back() != '\\' && path.back() != '/')) path += '\\';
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
  SilentDays,
  MsgBases,
  MsgBase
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
    {"MsgBases", Keyword::MsgBases},   {"MsgBase", Keyword::MsgBase},
};

bool isAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The letters a line begins with: the word a keyword would be.
std::string leadingLetters(const char* line) {
  const char* end = line;
  while (isAsciiLetter(*end)) ++end;
  return std::string(line, end);
}

// Letters typed wrong, missing, extra or swapped, whatever their case. Only
// words of about a keyword's length are compared, so three rows of a small
// table suffice and nothing is allocated: -t judges every line with it.
constexpr std::size_t kMaxCompared = 16;
std::size_t editDistance(const std::string& a, const std::string& b) {
  if (a.size() >= kMaxCompared || b.size() >= kMaxCompared) return kMaxCompared;
  using Row = std::array<std::size_t, kMaxCompared>;
  Row twoBack{};
  Row back{};
  Row row{};
  for (std::size_t j = 0; j <= b.size(); ++j) back[j] = j;
  auto same = [](char x, char y) { return asciiUpper(x) == asciiUpper(y); };
  for (std::size_t i = 1; i <= a.size(); ++i) {
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      row[j] =
          std::min({back[j] + 1, row[j - 1] + 1, back[j - 1] + (same(a[i - 1], b[j - 1]) ? 0 : 1)});
      if (i > 1 && j > 1 && same(a[i - 1], b[j - 2]) && same(a[i - 2], b[j - 1]))
        row[j] = std::min(row[j], twoBack[j - 2] + 1);
    }
    twoBack = back;
    back = row;
  }
  return back[b.size()];
}

// The keyword a word unknown to the reader was probably meant to be; null
// when none is near. Short keywords allow one slip, longer ones two.
const char* nearKeyword(const std::string& word) {
  if (word.size() < 3) return nullptr;
  auto near = [&](const char* keyword) {
    const std::size_t length = std::strlen(keyword);
    const std::size_t slips = length <= 4 ? 1 : 2;
    // Each slip changes the length by one at most: a word much longer than
    // any keyword (a line of a thousand letters) is near none, and is never
    // compared letter by letter.
    if (word.size() > length + slips || length > word.size() + slips) return false;
    return editDistance(word, keyword) <= slips;
  };
  if (near("Area")) return "Area";
  for (const KeywordName& k : kKeywords)
    if (near(k.text)) return k.text;
  return nullptr;
}

bool endsInBlank(const char* value) {
  const std::size_t length = std::strlen(value);
  return length > 0 && (value[length - 1] == ' ' || value[length - 1] == '\t');
}

// Judges one statement line for a check; the reading itself is done by
// applyStatement, so the two cannot take a line differently.
class LineJudge {
 public:
  LineJudge(ConfigCheck* check, int line) : check_(check), line_(line) {}

  void add(const std::string& text) {
    if (check_ == nullptr) return;
    if (check_->findings.size() < kListedFindings)
      check_->findings.push_back({line_, text});
    else
      ++check_->unlisted;
  }

  // A keyword followed by more letters: "LogFile x" is Log = "File x".
  void gluedKeyword(const char* line, const char* keyword) {
    if (check_ == nullptr) return;
    const std::string word = leadingLetters(line);
    if (word.size() <= std::strlen(keyword)) return;
    // "PktPathC:\IN" is a path glued to its keyword, as the reader allows.
    const char after = line[word.size()];
    if (after != '\0' && after != ' ' && after != '\t') return;
    if (std::strcmp(keyword, "Area") == 0)
      add("\"" + word + "\" is read as an Area statement");
    else
      add("\"" + word + "\" is read as " + keyword + " with the value \"" +
          skipBlanks(line + std::strlen(keyword)) + "\"");
  }

  void unknownLine(const char* line) {
    if (check_ == nullptr) return;
    if (*skipBlanks(line) == '\0') return;  // an empty line
    // Past the findings listed only the count is wanted: the keyword meant
    // is not looked for.
    if (check_->findings.size() >= kListedFindings) {
      ++check_->unlisted;
      return;
    }
    if (line[0] == ' ' || line[0] == '\t') {
      add("the line begins with a blank or a tab and is ignored");
      return;
    }
    const std::string word = leadingLetters(line);
    const char* meant = nearKeyword(word);
    std::string text = "unknown keyword \"" + (word.empty() ? std::string(line, 1) : word) + "\"";
    if (meant != nullptr) text += std::string(" (") + meant + "?)";
    add(text + "; the line is ignored");
  }

  void areaStatement(const char* line) {
    if (check_ == nullptr) return;
    std::string days;
    if (!statementWord(line, 2, &days)) return;
    int32_t value = 0;
    const char* end = scanInt(days.c_str(), &value);
    if (end == nullptr)
      add("keep time \"" + days + "\" is not a number; the area keeps its routes 0 days");
    else if (*end != '\0')
      add("keep time \"" + days + "\" is read as " + std::to_string(value));
  }

  void trailingBlanks(const char* keyword, const char* value) {
    if (endsInBlank(value))
      add(std::string(keyword) + " \"" + value + "\" ends in blanks, which are part of the name");
  }

  // A value a run cannot take: a finding of a check; on a run, on the error
  // stream, and the configuration is wrong.
  void refuse(RunState& run, const std::string& text) {
    if (check_ != nullptr) {
      add(text);
      return;
    }
    std::fprintf(run.errors, "Linktrail: line %d: %s; nothing was done\n", line_, text.c_str());
    std::fflush(run.errors);
    run.configWrong = true;
  }
  int line() const { return line_; }

  void setLine(int* line) {
    if (check_ != nullptr) *line = line_;
  }
  ConfigCheck* check() { return check_; }

 private:
  ConfigCheck* check_;
  int line_;
};

// "Nodelist PATTERN [ZONE]".
void nodelistValue(RunState& run, const char* value) {
  const char* end = value;
  while (*end != '\0' && *end != ' ' && *end != '\t') ++end;
  run.Nodelist.assign(value, end);
  run.NodelistZone = std::max(leadingInt(end), int32_t{0});
}

void applyAreaStatement(RunState& run, const std::string& line, LineJudge& judge) {
  judge.gluedKeyword(line.c_str(), "Area");
  std::string key;
  Area area;
  if (judge.check() == nullptr) {
    area = parseAreaStatement(run, line.c_str(), &key);
  } else {
    try {
      area = parseAreaStatement(run, line.c_str(), &key);
    } catch (const TextFailure& failure) {
      judge.add(failure.text);
      return;
    }
    judge.areaStatement(line.c_str());
  }
  // Its base would be the other area's: the first statement keeps it.
  if (const std::string* other = run.AreaTable.sameFile(key)) {
    if (judge.check() != nullptr) {
      judge.add("Area " + key + " has the same file as Area " + *other + "; it is ignored");
    } else {
      reportError(run, "Incorrect area tag \"%s\" (same file as %s) in configuration file: %s\n",
                  escapeControls(key).c_str(), escapeControls(*other).c_str(),
                  systemName(run.cfgFile.value_or("").c_str()).c_str());
    }
    return;
  }
  run.AreaTable.insert(key, area);
}

// Every tree would be rooted at a wrong address: the run must not go on.
void addressValue(RunState& run, const char* value, LineJudge& judge) {
  if (ConfigCheck* check = judge.check()) judge.setLine(&check->addressLine);
  if (scanNetworkAddress(value, &run.Address, &run.AddressZone)) return;
  if (judge.check() != nullptr) {
    judge.add(std::string("Invalid address ") + value);
  } else {
    std::fprintf(run.errors, "Invalid address %s\n", value);
    std::fflush(run.errors);
    run.configWrong = true;
  }
}

// 0 is a valid value here, so a value without a number must not read as 0.
void silentDaysValue(RunState& run, const char* value, LineJudge& judge) {
  int32_t n = 0;
  const char* end = scanInt(value, &n);
  if (end == nullptr || n < 0) {
    judge.add(std::string("SilentDays \"") + value +
              "\" is not a number of 0 or more; the setting is unchanged");
    return;
  }
  run.SilentDays = n;
  if (*skipBlanks(end) != '\0')
    judge.add(std::string("SilentDays \"") + value + "\" is read as " + std::to_string(n));
}

// MsgBase and MsgBases: each statement names bases of its own.
void applyBaseStatement(RunState& run, const KeywordName& k, const char* value, LineJudge& judge) {
  std::string problem;
  if (k.keyword == Keyword::MsgBase) {
    MsgBaseSetting base;
    if (!parseMsgBase(value, judge.line(), &base, &problem)) {
      judge.refuse(run, problem);
      return;
    }
    run.MsgBase.push_back(base);
    judge.trailingBlanks(k.text, value);
    return;
  }
  MsgBasesSetting bases;
  if (parseMsgBases(value, judge.line(), &bases, &problem))
    run.MsgBases.push_back(bases);
  else
    judge.refuse(run, problem);
}

void applySetting(RunState& run, const KeywordName& k, const char* value, LineJudge& judge) {
  switch (k.keyword) {
    case Keyword::KillPkt:
      if (startsWithNoCase(value, "yes"))
        run.KillPkt = true;
      else if (startsWithNoCase(value, "no"))
        run.KillPkt = false;
      else
        judge.add(std::string("KillPkt \"") + value +
                  "\" is neither Yes nor No; the setting is unchanged");
      break;
    case Keyword::PktPath:
      run.PktPath = directoryValue(value);
      judge.trailingBlanks(k.text, value);
      if (ConfigCheck* check = judge.check()) judge.setLine(&check->pktPathLine);
      break;
    case Keyword::DataDir:
      run.DataDir = directoryValue(value);
      judge.trailingBlanks(k.text, value);
      if (ConfigCheck* check = judge.check()) judge.setLine(&check->dataDirLine);
      break;
    case Keyword::Log:
      run.Log = value;
      judge.trailingBlanks(k.text, value);
      if (ConfigCheck* check = judge.check()) judge.setLine(&check->logLine);
      break;
    case Keyword::Shift:
    case Keyword::Default: {
      int32_t& setting = k.keyword == Keyword::Shift ? run.Shift : run.Default;
      if (int32_t n = leadingInt(value); n >= 1)
        setting = n;
      else
        judge.add(std::string(k.text) + " \"" + value +
                  "\" is not a number of 1 or more; the setting is unchanged");
      break;
    }
    case Keyword::NoComment:
      run.NoComment = true;
      break;
    case Keyword::Address:
      addressValue(run, value, judge);
      break;
    case Keyword::Nodelist:
      nodelistValue(run, value);
      if (ConfigCheck* check = judge.check()) judge.setLine(&check->nodelistLine);
      break;
    case Keyword::SilentDays:
      silentDaysValue(run, value, judge);
      break;
    case Keyword::MsgBase:
    case Keyword::MsgBases:
      applyBaseStatement(run, k, value, judge);
      break;
  }
}

void applyStatement(RunState& run, const std::string& line, LineJudge& judge) {
  if (isAreaStatement(line.c_str())) {
    applyAreaStatement(run, line, judge);
    return;
  }
  for (const KeywordName& k : kKeywords) {
    if (!startsWithNoCase(line.c_str(), k.text)) continue;
    judge.gluedKeyword(line.c_str(), k.text);
    applySetting(run, k, skipBlanks(line.c_str() + std::strlen(k.text)), judge);
    return;
  }
  judge.unknownLine(line.c_str());
}

}  // namespace

void readConfig(RunState& run, FILE* file, ConfigCheck* check) {
  std::string piece;
  int line = 1;
  bool lineEnded = false;
  while (readPiece(file, &piece, &lineEnded)) {
    // The rest of a long line is a piece of its own, on the same line.
    const int pieceLine = line;
    if (lineEnded) ++line;
    if (piece[0] == ';' || piece[0] == '#') continue;
    chopLineEnd(&piece);
    LineJudge judge(check, pieceLine);
    applyStatement(run, piece, judge);
  }
}

}  // namespace linktrail

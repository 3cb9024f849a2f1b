/*
 * Splits an Area statement into words, turns them into an Area and its key, and writes such
 * statements as text. parseAreaStatement and statementWord both chop the line end and walk the
 * line with nextWord, whose position carries over from call to call, so they agree on where a word
 * ends. Keys come from areaKey, so tags that differ only in the case of a to z share one.
 */
#include "run/area_statement.h"

#include "base/file_names.h"
#include "run/config_piece.h"
#include "run/text_failure.h"

namespace linktrail {

namespace {

constexpr std::size_t kComposedStatementSize = 128;

// Words are separated by blanks and line feeds only: a tab belongs to the
// word, and quotes have no meaning here.
bool isWordEnd(char c) {
  return c == ' ' || c == '\n';
}

// The next word of `line` from *pos on; false when there is none.
bool nextWord(const std::string& line, std::size_t* pos, std::string* word) {
  while (*pos < line.size() && isWordEnd(line[*pos])) ++*pos;
  if (*pos >= line.size()) return false;
  const std::size_t start = *pos;
  while (*pos < line.size() && !isWordEnd(line[*pos])) ++*pos;
  word->assign(line, start, *pos - start);
  return true;
}

}  // namespace

bool isAreaStatement(const char* line) {
  return startsWithNoCase(line, "AREA");
}

Area parseAreaStatement(const RunState& run, const char* line, std::string* key) {
  std::string statement = line;
  chopLineEnd(&statement);
  auto fail = [&]() -> TextFailure { return TextFailure{"Incorrect line: \"" + statement + "\""}; };

  Area area(run.Default);
  std::string keyword;
  std::string echoTag;
  std::string days;
  std::string address;
  std::size_t pos = 0;
  if (!nextWord(statement, &pos, &keyword) || !nextWord(statement, &pos, &echoTag)) throw fail();
  *key = areaKey(echoTag);
  area.tag = fileTag(*key);
  if (!nextWord(statement, &pos, &days)) throw fail();
  // A word without a leading number gives 0 days; a missing word throws.
  area.keepDays = leadingInt(days.c_str());
  if (nextWord(statement, &pos, &address)) {
    NodeAddress own;
    if (!scanNetworkAddress(address.c_str(), &own)) throw fail();
    area.ownNet = own.net;
    area.ownNode = own.node;
  } else {
    // Copied as the statement is read: an Address statement further down does not reach this area.
    area.ownNet = run.Address.net;
    area.ownNode = run.Address.node;
  }
  return area;
}

std::string statementAreaKey(const char* line) {
  if (!isAreaStatement(line)) return {};
  std::string word;
  if (!statementWord(line, 1, &word)) return {};
  return areaKey(word);
}

bool statementWord(const char* line, int index, std::string* word) {
  std::string statement = line;
  chopLineEnd(&statement);
  std::size_t pos = 0;
  // Each turn overwrites *word: index 2 on "Area X 30" passes Area and X and leaves 30.
  for (int n = 0; n <= index; ++n)
    if (!nextWord(statement, &pos, word)) return false;
  return true;
}

std::string areaKey(const std::string& echoTag) {
  std::string key;
  assignAreaKey(echoTag.data(), echoTag.data() + echoTag.size(), &key);
  return key;
}

bool composeAreaStatement(const std::string& echoTag, int32_t days, std::string* statement) {
  char text[kComposedStatementSize];
  const int length = std::snprintf(text, sizeof text, "Area %s %d", echoTag.c_str(), days);
  // snprintf returns the uncut length: with two-digit days a 119-byte tag gives 127 and fits, a
  // 120-byte one is refused.
  if (length < 0 || static_cast<std::size_t>(length) >= sizeof text) return false;
  statement->assign(text, static_cast<std::size_t>(length));
  return true;
}

// A key longer than 30 is written whole; the two blanks still part it from the days.
void writeAreaLine(FILE* file, const std::string& key, int32_t days) {
  std::fprintf(file, "AREA  %-30s  %d\n", key.c_str(), days);
}

}  // namespace linktrail

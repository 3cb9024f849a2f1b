/*
 * Turns the text of the marks file into marks and back. Parsing takes one line at a time and cuts
 * fields off its front, so format, count, identity and path must come in that order. A line that
 * fails at any field adds no mark, and the next line is still tried.
 */
#include "msgbase/base_marks.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

namespace linktrail {

namespace {

// A number of the marks file: digits in `base` up to the next blank; false
// when there are none or they overflow.
bool readNumber(std::string_view* text, uint64_t base, uint64_t* value) {
  std::size_t n = 0;
  uint64_t result = 0;
  while (n < text->size() && (*text)[n] != ' ') {
    const char c = (*text)[n];
    // Starting at base makes any character that is no digit fail the check below, capital hex
    // letters included.
    uint64_t digit = base;
    if (c >= '0' && c <= '9') digit = static_cast<uint64_t>(c - '0');
    if (base == 16 && c >= 'a' && c <= 'f') digit = static_cast<uint64_t>(c - 'a') + 10;
    // Tested before multiplying, which would wrap: in decimal, 1844674407370955161 may still take
    // a 5 but not a 6.
    if (digit >= base || result > (UINT64_MAX - digit) / base) return false;
    result = result * base + digit;
    ++n;
  }
  // The blank after the number is required, since a further field follows.
  if (n == 0 || n == text->size()) return false;
  *value = result;
  text->remove_prefix(n + 1);
  return true;
}

}  // namespace

std::vector<MsgBaseMark> parseBaseMarks(std::string_view text) {
  std::vector<MsgBaseMark> marks;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    MsgBaseMark mark;
    if (line.size() < 4 || (line.substr(0, 4) != "JAM " && line.substr(0, 4) != "MSG ")) continue;
    mark.format = std::string(line.substr(0, 3));
    line.remove_prefix(4);
    if (!readNumber(&line, 10, &mark.count) || !readNumber(&line, 16, &mark.identity) ||
        line.empty())
      continue;
    // The rest of the line is the path, so its blanks survive: "MSG 12 ff C:\my base" gives count
    // 12, identity 255 and path "C:\my base".
    mark.path = std::string(line);
    marks.push_back(std::move(mark));
  }
  return marks;
}

std::string composeBaseMarks(const std::vector<MsgBaseMark>& marks) {
  std::string text;
  for (const MsgBaseMark& mark : marks) {
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, " %" PRIu64 " %" PRIx64 " ", mark.count, mark.identity);
    text += mark.format + numbers + mark.path + "\n";
  }
  return text;
}

}  // namespace linktrail

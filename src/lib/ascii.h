// ASCII letter case: only a to z and A to Z have a case, every other byte is
// its own (the letters of the Cyrillic and Western code pages included), so
// keywords, Area statements, area keys and DOS names compare the same on every
// system. The wildcard matcher folds Cyrillic letters too and has its own table.
#pragma once

#include <cstddef>
#include <string_view>

namespace linktrail {

constexpr char asciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Same length and the same letters whatever their case.
inline bool equalNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (asciiUpper(a[i]) != asciiUpper(b[i])) return false;
  return true;
}

// Whether `text` begins with `prefix` whatever the case; a text shorter than
// the prefix never does.
inline bool startsWithNoCase(const char* text, const char* prefix) {
  for (; *prefix != '\0'; ++text, ++prefix)
    if (asciiUpper(*text) != asciiUpper(*prefix)) return false;  // also at the end of the text
  return true;
}

}  // namespace linktrail

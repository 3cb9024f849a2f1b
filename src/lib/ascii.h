// ASCII letter case (and the escape of control characters in names): only a to z and A to Z have a
// case, every other byte is its own (the letters of the Cyrillic and Western code pages included),
// so keywords, Area statements, area keys and DOS names compare the same on every system. The
// wildcard matcher folds Cyrillic letters too and has its own table.
#pragma once

#include <cstddef>
#include <string>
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

// A name from outside (a packet's file name, an echo tag) as it may go to
// the log and the error stream: each control character (below 0x20, and
// 0x7F) as \xNN, so that no name can end a line or forge one.
inline std::string escapeControls(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 0xF];
    } else {
      shown += c;
    }
  }
  return shown;
}

}  // namespace linktrail

// *.MSG files for the tests, written from the format: the 190-byte header
// (the name fields with the stack garbage crashmail leaves after their zero)
// and the text with its zero.
#pragma once

#include <cstddef>
#include <string>

namespace linktrail::test {

inline std::string msgFile(const std::string& text, bool ended = true) {
  std::string bytes;
  for (const std::size_t size : {std::size_t{36}, std::size_t{36}, std::size_t{72}}) {
    std::string field = "Name";
    field.resize(size, '\x7f');
    field[4] = '\0';
    bytes += field;
  }
  std::string date = "15 Jan 24  10:32:32";
  date.resize(20, '\0');
  bytes += date;
  bytes.append(26, '\0');
  bytes[190 - 4] = '\x08';  // attr: Sent
  bytes += text;
  if (ended) bytes += '\0';
  return bytes;
}

}  // namespace linktrail::test

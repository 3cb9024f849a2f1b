// Expected file images for the tests: a .ptb base built from hops, and a .pth
// report from a picture of its tree. Written from the formats, not from the
// program's encoder, so a test compares the program against the format. And
// the mask for the dated comments the program writes into its configuration.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace linktrail::test {

// One 20-byte .ptb record: the receiving system, the sending one, the day.
struct Hop {
  int32_t toNet, toNode, fromNet, fromNode;
  uint32_t lastSeen = 0;
  friend bool operator==(const Hop&, const Hop&) = default;
};

inline void putLittleEndian(std::string& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((value >> shift) & 0xFF);
}

// A .ptb image: 20 bytes per hop, little-endian, in field order.
inline std::string base(const std::vector<Hop>& hops) {
  std::string bytes;
  for (const Hop& h : hops) {
    putLittleEndian(bytes, static_cast<uint32_t>(h.toNet));
    putLittleEndian(bytes, static_cast<uint32_t>(h.toNode));
    putLittleEndian(bytes, static_cast<uint32_t>(h.fromNet));
    putLittleEndian(bytes, static_cast<uint32_t>(h.fromNode));
    putLittleEndian(bytes, h.lastSeen);
  }
  return bytes;
}

// Report bytes from a picture: "\n" is CR LF on every build, and the marks of
// the tree drawing stand for its bytes: | B3, ` C0, + C3, = C4.
inline std::string report(const std::string& picture) {
  std::string bytes;
  for (const char c : picture) {
    const char* drawn = c == '\n'  ? "\r\n"
                        : c == '|' ? "\xB3"
                        : c == '`' ? "\xC0"
                        : c == '+' ? "\xC3"
                        : c == '=' ? "\xC4"
                                   : nullptr;
    if (drawn != nullptr)
      bytes += drawn;
    else
      bytes += c;
  }
  return bytes;
}

// The report of FIDO/TEST on 2/463 (Shift 3) with the hops 2/463 <- 3/7,
// 2/463 <- 2/100 and 2/100 <- 1/5, byte for byte: a first child, its own
// child and the last child.
inline const std::string kExampleReport =
    "/*{\r\n"
    "  Path for FIDO/TEST:\r\n"
    "\xC0\xC4\xC4\xC4"
    "2/463\r\n"
    "    \xC3\xC4\xC4\xC4"
    "2/100\r\n"
    "    \xB3   \xC0\xC4\xC4\xC4"
    "1/5\r\n"
    "    \xC0\xC4\xC4\xC4"
    "3/7\r\n";

// The text with the rest of every line after `mark` (the date of a comment
// such as "; Autokilled at ", in whatever national format) shown as <now>;
// the line ends stay.
inline std::string maskDated(const std::string& text, const std::string& mark) {
  std::string result;
  std::size_t pos = 0;
  for (std::size_t found; (found = text.find(mark, pos)) != std::string::npos;) {
    const std::size_t end = text.find_first_of("\r\n", found);
    result += text.substr(pos, found - pos) + mark + "<now>";
    pos = end == std::string::npos ? text.size() : end;
  }
  return result + text.substr(pos);
}

}  // namespace linktrail::test

// Expected file images for the tests: a .ptb base built from hops, and a .pth
// report from a picture of its tree. Written from the formats, not from the
// program's encoder, so a test compares the program against the format.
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

}  // namespace linktrail::test

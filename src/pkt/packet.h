// The FTS-0001 type 2 packet as the scanner sees it: a 58-byte header of
// which only the month, day and packet type words are checked, the packed
// messages, and a terminating zero word. Type 2+ packets (FSC-0039/FSC-0048)
// keep these three words where type 2 has them and pass the same checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace linktrail {

inline constexpr std::size_t kPacketHeaderSize = 58;
// A packed message: type word, six words of addresses, attribute and cost.
inline constexpr std::size_t kMessageHeaderSize = 14;
inline constexpr uint16_t kPacketType = 2;
inline constexpr uint16_t kMessageType = 2;

inline uint16_t wordAt(const unsigned char* bytes) {
  return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

// Why a header fails the checks, the first that fails in their order, empty
// when it passes: month 0 to 12 (FTS-0001 counts from 0; 12 is let through),
// day 1 to 31, packet type 2.
inline std::string packetHeaderFault(const unsigned char* header) {
  const uint16_t month = wordAt(header + 6);
  const uint16_t day = wordAt(header + 8);
  const uint16_t type = wordAt(header + 18);
  if (month > 12) return "bad month " + std::to_string(month);
  if (day < 1 || day > 31) return "bad day " + std::to_string(day);
  if (type != kPacketType) return "not type 2 but " + std::to_string(type);
  return {};
}

}  // namespace linktrail

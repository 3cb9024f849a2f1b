// The two pattern searches of route extraction: the last "SEEN-BY: " of a
// message text, searched backwards with a skip search over a fixed 256-entry
// shift table, so the body before the SEEN-BY lines is passed over without
// looking at most bytes; and the next ^APATH: kludge, searched forwards for
// its ^A, a byte that only kludges carry, so the search jumps from kludge to
// kludge at the speed of memchr.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace linktrail {

inline constexpr char kSeenByPattern[] = "SEEN-BY: ";
inline constexpr std::size_t kSeenByLength = 9;
inline constexpr char kPathPattern[] = "\x01PATH: ";
inline constexpr std::size_t kPathLength = 7;

inline constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);

using ShiftTable = std::array<uint8_t, 256>;

// Backward search: 1 + the first position of a byte in "SEEN-BY: ", 9 for a
// byte that is not in it.
inline constexpr ShiftTable kSeenByShift = [] {
  ShiftTable table{};
  for (auto& shift : table) shift = kSeenByLength;
  for (std::size_t i = kSeenByLength; i-- > 0;)
    table[static_cast<unsigned char>(kSeenByPattern[i])] = static_cast<uint8_t>(i + 1);
  return table;
}();

// Position of the last "SEEN-BY: " in text[0, length), anywhere in a line, or
// kNotFound.
std::size_t findLastSeenBy(const char* text, std::size_t length);

// Position of the first ^APATH: at or after `from` that lies wholly inside
// text[0, length), or kNotFound. text[length] must be readable.
std::size_t findPathKludge(const char* text, std::size_t length, std::size_t from);

}  // namespace linktrail

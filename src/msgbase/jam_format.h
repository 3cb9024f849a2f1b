// The JAM message base format, as far as routes need it: the 1024-byte base
// header of the .jhr file, the 76-byte message headers with their subfields,
// and the 8-byte entries of the .jdx index, all little-endian. Decoding
// trusts nothing: every length and offset is checked against the bytes that
// are there, and a header that does not hold together is damaged, never read
// past.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace linktrail {

inline constexpr std::size_t kJamBaseHeaderSize = 1024;
inline constexpr std::size_t kJamHeaderSize = 76;
inline constexpr std::size_t kJamIndexEntrySize = 8;
// An index entry of a message removed in place.
inline constexpr uint32_t kJamNoHeader = 0xffffffffu;

// Message attributes.
inline constexpr uint32_t kJamDeleted = 0x80000000u;
inline constexpr uint32_t kJamTypeNet = 0x02000000u;

// Subfield kinds.
inline constexpr uint16_t kJamFtsKludge = 2000;
inline constexpr uint16_t kJamPath2d = 2002;

inline uint32_t jamWord32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
inline uint16_t jamWord16(const unsigned char* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// True when the bytes begin with the signature "JAM\0" of a base or message
// header.
bool isJamSignature(const unsigned char* bytes);

// What a route takes of a message header.
struct JamHeader {
  uint32_t subfieldLength = 0;
  uint32_t dateWritten = 0;
  uint32_t dateReceived = 0;
  uint32_t dateProcessed = 0;
  uint32_t attribute = 0;
  uint32_t textOffset = 0;
  uint32_t textLength = 0;
};

// Decodes the 76 bytes of a message header; the reason it is damaged, or
// null.
const char* decodeJamHeader(const unsigned char* bytes, JamHeader* header);

// The PATH of a message from its subfields (`length` bytes after the
// header): each PATH2D subfield, or an FTS kludge subfield "PATH: ...",
// appended to `text` as a line "\x01PATH: value\r", the form a packet's
// message text has. The reason the subfields are damaged, or null; *found
// tells whether any PATH was there.
const char* jamPathLines(const unsigned char* subfields, std::size_t length, std::string* text,
                         bool* found);

// The day the node received a message, as seconds since 1970 in local time
// (as JAM keeps every date): DateReceived where the writer filled it in,
// else DateProcessed (crashmail's toss); 0 when neither is.
uint32_t jamReceived(const JamHeader& header);

}  // namespace linktrail

// JAM bases for the tests, written from the format: the .jhr headers with
// their subfields in the order crashmail stores them, the .jdt texts and the
// .jdx index. Fields a test damages are set after building through the
// offsets the builder reports.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/expected_files.h"

namespace linktrail::test {

inline constexpr uint32_t kJamEcho = 0x01000010u;     // TYPEECHO, SENT
inline constexpr uint32_t kJamNetmail = 0x02000014u;  // TYPENET, SENT, PRIVATE
inline constexpr uint32_t kJamRemoved = 0x80000000u;  // DELETED

struct JamMessage {
  std::vector<std::string> paths;    // PATH2D subfields, one per PATH line
  std::vector<std::string> kludges;  // FTSKLUDGE subfields
  std::string text = "Hello.\r * Origin: test (2:5020/9)\r";
  uint32_t attribute = kJamEcho;
  uint32_t dateProcessed = 0;
  uint32_t dateReceived = 0;
};

struct JamImage {
  std::string jhr, jdx, jdt;
  std::vector<uint32_t> headerAt;  // each message's header offset in jhr
};

inline void putWord16(std::string& out, uint16_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>(value >> 8);
}

inline void putSubfield(std::string& out, uint16_t id, const std::string& data) {
  putWord16(out, id);
  putWord16(out, 0);
  putLittleEndian(out, static_cast<uint32_t>(data.size()));
  out += data;
}

inline void setWord32(std::string& bytes, std::size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i)
    bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Message header fields by offset, for tests that damage them.
inline constexpr std::size_t kJamSubfieldLenAt = 8;
inline constexpr std::size_t kJamTextOffsetAt = 60;
inline constexpr std::size_t kJamTextLengthAt = 64;

inline JamImage jamBase(const std::vector<JamMessage>& messages, uint32_t dateCreated = 0) {
  JamImage image;
  image.jhr = std::string("JAM\0", 4);
  for (uint32_t field :
       {dateCreated, uint32_t{0}, static_cast<uint32_t>(messages.size()), 0xffffffffu, uint32_t{1}})
    putLittleEndian(image.jhr, field);
  image.jhr.append(1000, '\0');
  uint32_t number = 1;
  for (const JamMessage& m : messages) {
    std::string subfields;
    putSubfield(subfields, 2, "Sender");
    putSubfield(subfields, 3, "All");
    putSubfield(subfields, 6, "Subject");
    putSubfield(subfields, 0, "2:5020/9");
    for (const std::string& k : m.kludges) putSubfield(subfields, 2000, k);
    for (const std::string& p : m.paths) putSubfield(subfields, 2002, p);
    const auto at = static_cast<uint32_t>(image.jhr.size());
    image.headerAt.push_back(at);
    image.jhr += std::string("JAM\0", 4);
    putWord16(image.jhr, 1);
    putWord16(image.jhr, 0);
    const uint32_t fields[] = {static_cast<uint32_t>(subfields.size()),
                               0,
                               0,
                               0,
                               0,
                               0,
                               0,
                               m.dateProcessed,
                               m.dateReceived,
                               m.dateProcessed,
                               number++,
                               m.attribute,
                               0,
                               static_cast<uint32_t>(image.jdt.size()),
                               static_cast<uint32_t>(m.text.size()),
                               0xffffffffu,
                               0};
    for (uint32_t field : fields) putLittleEndian(image.jhr, field);
    image.jhr += subfields;
    image.jdt += m.text;
    putLittleEndian(image.jdx, 0x000400aau);
    putLittleEndian(image.jdx, at);
  }
  return image;
}

}  // namespace linktrail::test

/*
 * Decodes JAM message headers and gathers PATH lines from the subfields behind them. Decoders
 * return null on success or a fixed reason text, which nobody has to free. decodeJamHeader
 * supplies the subfield length that bounds the walk in jamPathLines.
 */
#include "msgbase/jam_format.h"

#include <cstring>

namespace linktrail {

namespace {

constexpr std::size_t kSubfieldHeaderSize = 8;
constexpr char kPathKludge[] = "\x01PATH: ";
constexpr char kFtsPath[] = "PATH:";
constexpr std::size_t kFtsPathLength = sizeof kFtsPath - 1;

void appendPathLine(const unsigned char* value, std::size_t length, std::string* text) {
  text->append(kPathKludge);
  // A line end inside the value would end the PATH line there.
  for (std::size_t i = 0; i < length; ++i) {
    const char c = static_cast<char>(value[i]);
    // Each replaced byte becomes one blank, so the value keeps its length.
    text->push_back(c == '\r' || c == '\n' || c == '\0' ? ' ' : c);
  }
  text->push_back('\r');
}

}  // namespace

bool isJamSignature(const unsigned char* bytes) {
  // The fourth byte must be zero, so "JAM" followed by anything else does not match.
  return std::memcmp(bytes, "JAM\0", 4) == 0;
}

const char* decodeJamHeader(const unsigned char* bytes, JamHeader* header) {
  // The caller must supply all kJamHeaderSize bytes; no length is checked here.
  if (!isJamSignature(bytes)) return "no message header where the index points";
  if (jamWord16(bytes + 4) != 1) return "a message header of an unknown revision";
  header->subfieldLength = jamWord32(bytes + 8);
  header->dateWritten = jamWord32(bytes + 36);
  header->dateReceived = jamWord32(bytes + 40);
  header->dateProcessed = jamWord32(bytes + 44);
  header->attribute = jamWord32(bytes + 52);
  header->textOffset = jamWord32(bytes + 60);
  header->textLength = jamWord32(bytes + 64);
  return nullptr;
}

const char* jamPathLines(const unsigned char* subfields, std::size_t length, std::string* text,
                         bool* found) {
  *found = false;
  std::size_t at = 0;
  while (at < length) {
    // With 20 bytes in all, a first subfield with 5 data bytes ends at 13; the 7 left cannot hold
    // a header, so the walk stops. Lines appended before that stay in the text.
    if (length - at < kSubfieldHeaderSize) return "a subfield cut by the end of its header";
    const uint16_t id = jamWord16(subfields + at);
    const std::size_t dataLength = jamWord32(subfields + at + 4);
    at += kSubfieldHeaderSize;
    // Compared with what is left, so a huge claimed length cannot wrap the sum or move the
    // position past the end.
    if (dataLength > length - at) return "a subfield longer than its header";
    const unsigned char* data = subfields + at;
    if (id == kJamPath2d) {
      appendPathLine(data, dataLength, text);
      *found = true;
    } else if (id == kJamFtsKludge && dataLength >= kFtsPathLength &&
               std::memcmp(data, kFtsPath, kFtsPathLength) == 0) {
      std::size_t skip = kFtsPathLength;
      while (skip < dataLength && data[skip] == ' ') ++skip;
      // The kludge's own "PATH:" and blanks are dropped because appendPathLine writes the prefix
      // again.
      appendPathLine(data + skip, dataLength - skip, text);
      *found = true;
    }
    // Subfields of other kinds are stepped over by their length too.
    at += dataLength;
  }
  return nullptr;
}

uint32_t jamReceived(const JamHeader& header) {
  return header.dateReceived != 0 ? header.dateReceived : header.dateProcessed;
}

}  // namespace linktrail

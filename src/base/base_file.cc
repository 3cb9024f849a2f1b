/*
 * Turns records into the 20-byte form of the base file and back, a field at a time through put32
 * and get32, so neither the host's byte order nor the padding of link reaches the file. encodeBase
 * and decodeBase step through an image by kRecordSize.
 */
#include "base/base_file.h"

namespace linktrail {

namespace {

void put32(uint32_t value, unsigned char* out) {
  // Low byte first: 5020 is 0x139C and becomes 9C 13 00 00.
  out[0] = static_cast<unsigned char>(value);
  out[1] = static_cast<unsigned char>(value >> 8);
  out[2] = static_cast<unsigned char>(value >> 16);
  out[3] = static_cast<unsigned char>(value >> 24);
}

uint32_t get32(const unsigned char* in) {
  // Widened before the shift: as int, a top byte of 0x80 or more would overflow at << 24.
  return uint32_t{in[0]} | uint32_t{in[1]} << 8 | uint32_t{in[2]} << 16 | uint32_t{in[3]} << 24;
}

}  // namespace

void encodeRecord(const link& record, unsigned char* out) {
  put32(static_cast<uint32_t>(record.toNet), out);
  put32(static_cast<uint32_t>(record.toNode), out + 4);
  put32(static_cast<uint32_t>(record.fromNet), out + 8);
  put32(static_cast<uint32_t>(record.fromNode), out + 12);
  put32(record.lastSeen, out + 16);
}

link decodeRecord(const unsigned char* in) {
  link record;
  record.toNet = static_cast<int32_t>(get32(in));
  record.toNode = static_cast<int32_t>(get32(in + 4));
  record.fromNet = static_cast<int32_t>(get32(in + 8));
  record.fromNode = static_cast<int32_t>(get32(in + 12));
  record.lastSeen = get32(in + 16);
  return record;
}

std::vector<link> decodeBase(const unsigned char* data, std::size_t size) {
  // The division rounds down: 45 bytes give two records.
  std::vector<link> records(size / kRecordSize);
  for (std::size_t i = 0; i < records.size(); ++i)
    records[i] = decodeRecord(data + i * kRecordSize);
  return records;
}

std::vector<unsigned char> encodeBase(const std::vector<link>& records) {
  std::vector<unsigned char> image(records.size() * kRecordSize);
  for (std::size_t i = 0; i < records.size(); ++i)
    encodeRecord(records[i], &image[i * kRecordSize]);
  return image;
}

}  // namespace linktrail

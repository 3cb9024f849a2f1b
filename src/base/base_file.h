// The .ptb file format: no header, no trailer, the records one after another,
// each 20 bytes: toNet, toNode, fromNet, fromNode (little-endian two's
// complement) and lastSeen (little-endian unsigned). Bytes after the last
// whole record are ignored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/link.h"

namespace linktrail {

constexpr std::size_t kRecordSize = 20;

void encodeRecord(const link& record, unsigned char* out);
link decodeRecord(const unsigned char* in);

// Records of a base image; a trailing partial record is dropped.
std::vector<link> decodeBase(const unsigned char* data, std::size_t size);
std::vector<unsigned char> encodeBase(const std::vector<link>& records);

}  // namespace linktrail

/*
 * Checks how a record of five 32-bit fields lies in a base file, in both directions, and that
 * decoding a whole image takes complete records only.
 */
#include "base/base_file.h"

#include <gtest/gtest.h>

namespace linktrail {
namespace {

TEST(BaseFile, RecordLayoutIsLittleEndianInFieldOrder) {
  const link record{-1, 2, 0x01020304, 5, 0xA1B2C3D4u};
  unsigned char bytes[kRecordSize];
  encodeRecord(record, bytes);
  // Lowest byte first, 0x01020304 becomes 4, 3, 2, 1, and -1 becomes four 0xFF bytes.
  const unsigned char expected[kRecordSize] = {
      0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 4, 3, 2, 1, 5, 0, 0, 0, 0xD4, 0xC3, 0xB2, 0xA1};
  EXPECT_EQ(0, memcmp(bytes, expected, kRecordSize));
  const link back = decodeRecord(bytes);
  EXPECT_EQ(back.toNet, -1);
  EXPECT_EQ(back.fromNet, 0x01020304);
  EXPECT_EQ(back.lastSeen, 0xA1B2C3D4u);
}

TEST(BaseFile, PartialTrailingRecordIsDropped) {
  std::vector<unsigned char> image(45, 0);
  EXPECT_EQ(decodeBase(image.data(), 19).size(), 0u);
  EXPECT_EQ(decodeBase(image.data(), 20).size(), 1u);
  EXPECT_EQ(decodeBase(image.data(), 45).size(), 2u);
}

}  // namespace
}  // namespace linktrail

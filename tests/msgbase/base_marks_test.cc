// The high-water marks file: what is written reads back, and a line that
// does not read is dropped (its base is then read from the start).
#include "msgbase/base_marks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace linktrail {
namespace {

TEST(BaseMarks, ReadBackAsWrittenAndBadLinesDropped) {
  std::vector<MsgBaseMark> marks(2);
  marks[0].format = "JAM";
  marks[0].path = "/var/ftn/fido talk";
  marks[0].count = 1000000;
  marks[0].identity = 0xfedcba9876543210u;
  marks[1].format = "MSG";
  marks[1].path = "C:\\MSG\\X\\";
  marks[1].count = 0;
  marks[1].identity = 1;
  const std::string text = composeBaseMarks(marks);
  EXPECT_EQ(text, "JAM 1000000 fedcba9876543210 /var/ftn/fido talk\nMSG 0 1 C:\\MSG\\X\\\n");
  const std::string damaged =
      "SQU 1 1 x\nJAM 18446744073709551616 1 x\nJAM 1 g x\nJAM 1 1\n"
      "JAM -1 1 x\n" +
      text + "JAM 1 1 y\r\n";
  const std::vector<MsgBaseMark> read = parseBaseMarks(damaged);
  ASSERT_EQ(read.size(), 3u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(read[i].format, marks[i].format);
    EXPECT_EQ(read[i].path, marks[i].path);
    EXPECT_EQ(read[i].count, marks[i].count);
    EXPECT_EQ(read[i].identity, marks[i].identity);
  }
  EXPECT_EQ(read[2].path, "y");
}

}  // namespace
}  // namespace linktrail

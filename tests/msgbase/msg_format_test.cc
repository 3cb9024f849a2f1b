// The text of a stored *.MSG message, and the DOS date word of its file.
#include "msgbase/msg_format.h"

#include <gtest/gtest.h>

#include <string>

#include "base/day_number.h"
#include "support/msg_builder.h"

namespace linktrail {
namespace {

// The size passed leaves out the string's own terminator, so only a zero among the bytes
// themselves can end the text.
MsgText textOf(const std::string& bytes, std::string* text) {
  return msgText(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), text);
}

TEST(MsgFormat, TheTextToItsZeroBeginningWithCr) {
  const std::string body = "\x01MSGID: 2:5020/9 1\rHi.\rSEEN-BY: 5020/1\r\x01PATH: 5020/2 100\r";
  std::string text;
  EXPECT_EQ(textOf(test::msgFile(body) + "after the zero", &text), MsgText::kRead);
  // The CR put in front gives the first line, here a kludge, a CR before it like the later lines.
  EXPECT_EQ(text, "\r" + body);
  EXPECT_EQ(textOf(test::msgFile(body, false), &text), MsgText::kUnended);
  // One byte less than the 190-byte header of a stored message.
  EXPECT_EQ(textOf(test::msgFile("").substr(0, 189), &text), MsgText::kShort);
  EXPECT_EQ(textOf(test::msgFile(""), &text), MsgText::kRead);
  EXPECT_EQ(text, "\r");
}

TEST(MsgFormat, DosDateWords) {
  // Years from 1980 start at bit 9, the month at bit 5, the day at bit 0: 44 gives 2024.
  EXPECT_EQ(dosDateDay((44 << 9) | (1 << 5) | 15), dayNumber(2024, 1, 15));
  EXPECT_EQ(dosDateDay((0 << 9) | (1 << 5) | 1), dayNumber(1980, 1, 1));
  // Four bits can hold month 13, which is no date and gives 0, as day 0 does.
  EXPECT_EQ(dosDateDay((44 << 9) | (13 << 5) | 15), 0u);
  EXPECT_EQ(dosDateDay((44 << 9) | (1 << 5) | 0), 0u);
}

}  // namespace
}  // namespace linktrail

/*
 * Cuts the message text out of a stored message's bytes and unpacks DOS date words into day
 * numbers.
 */
#include "msgbase/msg_format.h"

#include <cstring>

#include "base/day_number.h"

namespace linktrail {

MsgText msgText(const unsigned char* bytes, std::size_t size, std::string* text) {
  if (size < kMsgHeaderSize) return MsgText::kShort;
  const unsigned char* body = bytes + kMsgHeaderSize;
  const std::size_t length = size - kMsgHeaderSize;
  const void* zero = std::memchr(body, 0, length);
  // crashmail writes a message with one write, ending in CR and the zero.
  if (zero == nullptr) return MsgText::kUnended;
  // Replaces whatever the string held; the early returns above leave it untouched.
  text->assign(1, '\r');
  text->append(reinterpret_cast<const char*>(body),
               static_cast<std::size_t>(static_cast<const unsigned char*>(zero) - body));
  return MsgText::kRead;
}

uint32_t dosDateDay(uint16_t date) {
  // For example, 23143 is 45 * 512 + 3 * 32 + 7, which gives 7 March 2025.
  const int day = date & 31;
  const int month = (date >> 5) & 15;
  const int year = 1980 + (date >> 9);
  if (day < 1 || month < 1 || month > 12) return 0;
  return dayNumber(year, month, day);
}

}  // namespace linktrail

// The *.MSG format (FTS-0001's stored message): one file per message, a
// 190-byte header (from, to, subject, date, then thirteen 16-bit words) and
// the text with its kludges, SEEN-BY and PATH lines up to a terminating zero.
// The header gives a route nothing: the text is read as a packet's is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace linktrail {

inline constexpr std::size_t kMsgHeaderSize = 190;

enum class MsgText {
  kRead,     // the text is in *text
  kShort,    // shorter than its header
  kUnended,  // no terminating zero: not written whole (yet)
};

// The text of a *.MSG file's bytes, as a message text that begins with CR
// (so that a kludge at its start begins a line) and ends at the zero.
MsgText msgText(const unsigned char* bytes, std::size_t size, std::string* text);

// The day number (day_number.h) of a DOS date word (the year from 1980 in
// bits 9-15, the month in 5-8, the day in 0-4); 0 when it names no day.
uint32_t dosDateDay(uint16_t date);

}  // namespace linktrail

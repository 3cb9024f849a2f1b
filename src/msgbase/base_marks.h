// The high-water marks file of the message bases (DataDir "msgbase.hwm"):
// one line per base, "FORMAT COUNT IDENTITY PATH" (the format JAM or MSG,
// the count and identity in decimal and hexadecimal), written whole by a new
// file put in the old one's place. The file is this program's own; nothing
// of a base is ever written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "run/run_state.h"

namespace linktrail {

// The marks of a file's text; a line that does not read is dropped, so that
// its base is read again from the start (which changes nothing).
std::vector<MsgBaseMark> parseBaseMarks(std::string_view text);

// The text of the marks, in their order.
std::string composeBaseMarks(const std::vector<MsgBaseMark>& marks);

}  // namespace linktrail

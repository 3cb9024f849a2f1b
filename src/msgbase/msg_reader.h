// Reads the new messages of a *.MSG directory. Message numbers are reused
// (a tosser gives the next message the highest number + 1, so a new message
// may take the name of one deleted) and renumbered by a pack, so the mark is
// no number: it is the newest last-write time of the files read (DOS date
// and time words, as the directory search gives them). A file written at the
// mark's time or later is read, so one written in the same two seconds as
// the last one read is never missed (reading a message twice changes
// nothing). A file without its terminating zero is not written whole: it is
// left for the next run, and the mark stays at or before its time.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace linktrail {

struct MsgScan {
  uint32_t mark = 0;  // DOS date << 16 | time of the newest file read
  uint64_t messages = 0;
  uint64_t damaged = 0;
  std::string firstDamage;  // "FILE: reason" of the first one damaged
  uint64_t unreadable = 0;
  std::string firstUnreadable;  // "FILE: reason" of the first that could not be read
};

// Called for each message: its text (beginning with CR, ending with a zero
// at text[size()]) and the local day its file was last written.
using MsgVisit = std::function<void(const std::string& text, uint32_t day)>;

// Reads the *.msg files of `directory` (ending in "\" or "/") written at
// `from` or later.
MsgScan readMsgDirectory(const std::string& directory, uint32_t from, const MsgVisit& visit);

}  // namespace linktrail

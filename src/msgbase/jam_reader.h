// Reads the new messages of a JAM base from its high-water mark on. A message
// counts once its .jdx entry is there: the writer appends the header, the
// text and the entry last, so the entries present when the index is measured
// name only whole messages. No lock is taken, so the tosser is never kept
// waiting. Deleted messages and netmail are passed over; a message whose
// header does not hold together is counted as damaged and passed over, the
// others are still read.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "msgbase/byte_source.h"

namespace linktrail {

struct JamFiles {
  ByteSource* headers;  // .jhr
  ByteSource* index;    // .jdx
  ByteSource* texts;    // .jdt
};

// How far a base was read: its index entries looked at, and what identifies
// the last of them (its entry and the subfield bytes of its header, which no
// writer rewrites), so that a base packed or replaced since is noticed.
struct JamMark {
  uint64_t count = 0;
  uint64_t identity = 0;
};

struct JamScan {
  JamMark mark;            // where the next read begins
  bool restarted = false;  // the mark did not fit the base: read from the start
  uint64_t messages = 0;   // messages handed to the visit
  uint64_t damaged = 0;
  std::string firstDamage;        // "message N: reason" of the first one damaged
  const char* failure = nullptr;  // the base cannot be read at all
};

// Called for each live echomail message: its PATH lines as a message text
// (beginning with CR, ending with a zero at text[size()]) and when the node
// received it (jamReceived, 0: not known).
using JamVisit = std::function<void(const std::string& text, uint32_t received)>;

// Reads the messages after `from` (all of them when `from` does not fit).
JamScan readJam(const JamFiles& files, const JamMark& from, const JamVisit& visit);

}  // namespace linktrail

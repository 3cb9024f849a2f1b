/*
 * Two independent searches over a counted text: one slides a window from the end towards the
 * start, the other hops forward between candidate first bytes.
 */
#include "route/kludge_search.h"

#include <cstring>

namespace linktrail {

namespace {
unsigned char byteAt(const char* text, std::size_t i) {
  return static_cast<unsigned char>(text[i]);
}
}  // namespace

std::size_t findLastSeenBy(const char* text, std::size_t length) {
  if (length < kSeenByLength) return kNotFound;
  std::size_t pos = length - kSeenByLength;
  for (;;) {
    std::size_t k = 0;
    while (k < kSeenByLength && text[pos + k] == kSeenByPattern[k]) ++k;
    if (k == kSeenByLength) return pos;
    if (pos == 0) return kNotFound;
    // With nothing matched, the byte before the window decides; otherwise
    // the last byte that matched.
    const std::size_t shift =
        kSeenByShift[k == 0 ? byteAt(text, pos - 1) : byteAt(text, pos + k - 1)];
    // An N just before the window, index 3 in the pattern, gives shift 4. After a partial match no
    // shift up to 9 skips a hit, since S occurs only once. A shift beyond pos would wrap the
    // unsigned position.
    if (shift > pos) return kNotFound;
    pos -= shift;
  }
}

std::size_t findPathKludge(const char* text, std::size_t length, std::size_t from) {
  std::size_t pos = from;
  while (pos <= length && length - pos >= kPathLength) {
    // Scans only starts with room for all 7 bytes: length 10 from 0 leaves 0 to 3.
    const void* hit = std::memchr(text + pos, kPathPattern[0], length - pos - kPathLength + 1);
    if (hit == nullptr) return kNotFound;
    pos = static_cast<std::size_t>(static_cast<const char*>(hit) - text);
    if (std::memcmp(text + pos + 1, kPathPattern + 1, kPathLength - 1) == 0) return pos;
    ++pos;
  }
  return kNotFound;
}

}  // namespace linktrail

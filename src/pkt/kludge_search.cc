#include "pkt/kludge_search.h"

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
    if (shift > pos) return kNotFound;
    pos -= shift;
  }
}

std::size_t findPathKludge(const char* text, std::size_t length, std::size_t from) {
  std::size_t pos = from;
  while (pos <= length && length - pos >= kPathLength) {
    std::size_t i = kPathLength;
    while (i > 0 && text[pos + i - 1] == kPathPattern[i - 1]) --i;
    if (i == 0) return pos;
    // The byte after the mismatching one: the last that matched, or the
    // byte just after the window (at most the terminating zero).
    pos += kPathShift[byteAt(text, pos + i)];
  }
  return kNotFound;
}

}  // namespace linktrail

#include "base/route_numbers.h"

#include <cstring>

namespace linktrail {

namespace {

// Eight bytes at a time: a route text is some dozens to a few hundred bytes
// and is hashed for every echomail message.
uint64_t hashOf(const char* text, std::size_t length) {
  uint64_t h = 0x9E3779B97F4A7C15ull ^ length;
  std::size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    uint64_t word;
    std::memcpy(&word, text + i, 8);
    h = (h ^ word) * 0xBF58476D1CE4E5B9ull;
    h ^= h >> 29;
  }
  uint64_t last = 0;
  std::memcpy(&last, text + i, length - i);
  h = (h ^ last) * 0x94D049BB133111EBull;
  h ^= h >> 31;
  return h;
}

std::size_t slotOf(uint64_t hash, std::size_t mask) {
  return static_cast<std::size_t>(hash) & mask;
}

}  // namespace

void RouteNumbers::grow() {
  std::vector<Entry> old = std::move(table_);
  table_.assign(old.empty() ? 1024 : old.size() * 2, Entry{});
  const std::size_t mask = table_.size() - 1;
  for (const Entry& e : old) {
    if (e.number == 0) continue;
    std::size_t slot = slotOf(e.hash, mask);
    while (table_[slot].number != 0) slot = (slot + 1) & mask;
    table_[slot] = e;
  }
}

uint32_t RouteNumbers::numberOf(const char* text, std::size_t length) {
  const uint64_t hash = hashOf(text, length);
  if (!table_.empty()) {
    const std::size_t mask = table_.size() - 1;
    for (std::size_t slot = slotOf(hash, mask); table_[slot].number != 0;
         slot = (slot + 1) & mask) {
      const Entry& e = table_[slot];
      if (e.hash == hash && e.length == length &&
          std::memcmp(text_.data() + e.offset, text, length) == 0)
        return e.number - 1;
    }
  }
  if (count_ >= kMaxRoutes || length > kMaxText - text_.size()) return kNone;
  // At most half full, so that a search soon ends at an empty entry.
  if ((count_ + 1) * 2 > table_.size()) grow();
  const std::size_t mask = table_.size() - 1;
  std::size_t slot = slotOf(hash, mask);
  while (table_[slot].number != 0) slot = (slot + 1) & mask;
  table_[slot] = {hash, static_cast<uint32_t>(text_.size()), static_cast<uint32_t>(length),
                  ++count_};
  text_.append(text, length);
  return count_ - 1;
}

}  // namespace linktrail

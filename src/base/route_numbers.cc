#include "base/route_numbers.h"

#include <cstring>

namespace linktrail {

// Eight bytes at a time: a route text is some dozens to a few hundred bytes
// and is hashed for every echomail message.
uint64_t RouteNumbers::hashOf(const char* text, std::size_t length) {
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
  // The last word and a full final mix: texts that differ in a digit or two
  // must still land far apart.
  h ^= last;
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 33;
  return h;
}

namespace {

std::size_t slotOf(uint64_t hash, std::size_t mask) {
  return static_cast<std::size_t>(hash) & mask;
}

}  // namespace

std::size_t RouteNumbers::freeSlot(uint64_t hash) const {
  const std::size_t mask = table_.size() - 1;
  std::size_t slot = slotOf(hash, mask);
  for (std::size_t probe = 0; probe < kMaxProbe; ++probe, slot = (slot + 1) & mask)
    if (table_[slot].number == 0) return slot;
  return kNoSlot;
}

void RouteNumbers::grow() {
  std::vector<Entry> old = std::move(table_);
  table_.assign(old.empty() ? 1024 : old.size() * 2, Entry{});
  // An entry that finds no room near its slot is dropped: its text will get
  // a new number, and the old one is never given to another text.
  for (const Entry& e : old)
    if (e.number != 0)
      if (const std::size_t slot = freeSlot(e.hash); slot != kNoSlot) table_[slot] = e;
}

uint32_t RouteNumbers::numberOf(const char* text, std::size_t length) {
  const uint64_t hash = hashOf(text, length);
  if (!table_.empty()) {
    const std::size_t mask = table_.size() - 1;
    std::size_t slot = slotOf(hash, mask);
    for (std::size_t probe = 0; probe < kMaxProbe && table_[slot].number != 0;
         ++probe, slot = (slot + 1) & mask) {
      const Entry& e = table_[slot];
      if (e.hash == hash && e.length == length &&
          std::memcmp(text_.data() + e.offset, text, length) == 0)
        return e.number - 1;
    }
  }
  if (count_ >= kMaxRoutes || length > kMaxText - text_.size()) return kNone;
  // At most half full, so that a search soon ends at an empty entry.
  if ((std::size_t{count_} + 1) * 2 > table_.size()) grow();
  const std::size_t slot = freeSlot(hash);
  if (slot == kNoSlot) return kNone;  // texts made to crowd one place
  table_[slot] = {hash, static_cast<uint32_t>(text_.size()), static_cast<uint32_t>(length),
                  ++count_};
  text_.append(text, length);
  return count_ - 1;
}

}  // namespace linktrail

#include "base/hop_index.h"

#include <algorithm>

namespace linktrail {

namespace {

constexpr std::size_t kMinSlots = 16;

void prefetch(const void* address) {
#if defined(__GNUC__)
  __builtin_prefetch(address);
#else
  (void)address;
#endif
}

uint64_t pack(int32_t net, int32_t node) {
  return uint64_t{static_cast<uint32_t>(net)} << 32 | static_cast<uint32_t>(node);
}

// Addresses of one area's hops cluster in a few nets, so the four numbers
// are mixed thoroughly before the low bits pick a slot.
uint64_t hopHash(int32_t fromNet, int32_t fromNode, int32_t toNet, int32_t toNode) {
  uint64_t h = pack(fromNet, fromNode) * 0x9E3779B97F4A7C15ull;
  h ^= pack(toNet, toNode) + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2);
  h ^= h >> 31;
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 29;
  return h;
}

uint64_t hopHash(const link& r) {
  return hopHash(r.fromNet, r.fromNode, r.toNet, r.toNode);
}

HopIndex::HopKey keyOf(int32_t fromNet, int32_t fromNode, int32_t toNet, int32_t toNode) {
  return {pack(fromNet, fromNode), pack(toNet, toNode)};
}

bool sameHop(const link& a, const link& b) {
  return a.toNet == b.toNet && a.toNode == b.toNode && a.fromNet == b.fromNet &&
         a.fromNode == b.fromNode;
}

}  // namespace

std::size_t HopIndex::hashOf(const NodeAddress& from, const NodeAddress& to) {
  return static_cast<std::size_t>(hopHash(from.net, from.node, to.net, to.node));
}

void HopIndex::clear() {
  slots_.clear();
  overflow_.clear();
  positionMask_ = 0;
  indexed_ = 0;
  data_ = nullptr;
  recorded_.clear();
  missSlot_ = npos;
}

void HopIndex::restart(const std::vector<link>& records) {
  recorded_.clear();
  // Records just loaded grow by the day's new hops: room for half as many
  // again saves building the table twice over in a busy area.
  rebuild(records, records.size() / 2);
}

void HopIndex::markRoute(const std::vector<link>& records, const RouteNumbers& routes,
                         uint32_t number, uint32_t day) {
  if (!current(records)) return;
  if (day != day_ || &routes != routes_) {
    recorded_.clear();
    day_ = day;
    routes_ = &routes;
  }
  const std::size_t word = number / 64;
  if (word > records.size()) return;
  if (word >= recorded_.size()) recorded_.resize(word + 1);
  recorded_[word] |= uint64_t{1} << (number % 64);
}

void HopIndex::insert(const std::vector<link>& records, std::size_t position) {
  const std::size_t mask = slots_.size() - 1;
  const link& record = records[position];
  const uint64_t hash = hopHash(record);
  const uint32_t tag = tagOf(hash);
  std::size_t slot = static_cast<std::size_t>(hash) & mask;
  for (std::size_t probe = 0; probe < kMaxProbe; ++probe, slot = (slot + 1) & mask) {
    uint32_t& entry = slots_[slot];
    // A later record of the same hop takes the slot: the newest one counts.
    if (entry == 0 || ((entry & ~positionMask_) == tag &&
                       sameHop(records[(entry & positionMask_) - 1], record))) {
      entry = tag | static_cast<uint32_t>(position + 1);
      return;
    }
  }
  // Slots are never emptied, so a hop that finds its stretch full always will.
  overflow_[keyOf(record.fromNet, record.fromNode, record.toNet, record.toNode)] =
      static_cast<uint32_t>(position);
}

void HopIndex::rebuild(const std::vector<link>& records, std::size_t room) {
  std::size_t size = kMinSlots;
  while (size < (records.size() + room) * 2) size *= 2;
  slots_.assign(size, 0);
  positionMask_ = static_cast<uint32_t>(std::min<std::size_t>(size - 1, UINT32_MAX));
  overflow_.clear();
  missSlot_ = npos;
  for (std::size_t i = 0; i < records.size(); ++i) insert(records, i);
  indexed_ = records.size();
  data_ = records.data();
}

std::size_t HopIndex::find(const std::vector<link>& records, const NodeAddress& from,
                           const NodeAddress& to) {
  if (!current(records)) restart(records);
  const std::size_t mask = slots_.size() - 1;
  const uint64_t hash = hopHash(from.net, from.node, to.net, to.node);
  const uint32_t tag = tagOf(hash);
  std::size_t slot = static_cast<std::size_t>(hash) & mask;
  for (std::size_t probe = 0; probe < kMaxProbe; ++probe, slot = (slot + 1) & mask) {
    const uint32_t entry = slots_[slot];
    if (entry == 0) {
      missSlot_ = slot;
      missTag_ = tag;
      missKey_ = keyOf(from.net, from.node, to.net, to.node);
      return npos;
    }
    if ((entry & ~positionMask_) != tag) continue;
    const link& r = records[(entry & positionMask_) - 1];
    if (r.toNet == to.net && r.toNode == to.node && r.fromNet == from.net &&
        r.fromNode == from.node)
      return (entry & positionMask_) - 1;
  }
  const HopKey key = keyOf(from.net, from.node, to.net, to.node);
  if (!overflow_.empty()) {
    const auto found = overflow_.find(key);
    if (found != overflow_.end()) return found->second;
  }
  missSlot_ = kOverflow;
  missKey_ = key;
  return npos;
}

void HopIndex::prefetchSlot(const std::vector<link>& records, const NodeAddress& from,
                            const NodeAddress& to) {
  if (!current(records)) restart(records);
  prefetch(&slots_[static_cast<std::size_t>(hopHash(from.net, from.node, to.net, to.node)) &
                   (slots_.size() - 1)]);
}

void HopIndex::prefetchRecord(const std::vector<link>& records, const NodeAddress& from,
                              const NodeAddress& to) const {
  if (!current(records)) return;
  // The first few slots of the hop, which prefetchSlot() brought: a record
  // whose tag matches is most likely the hop's, an empty slot ends the search.
  const std::size_t mask = slots_.size() - 1;
  const uint64_t hash = hopHash(from.net, from.node, to.net, to.node);
  const uint32_t tag = tagOf(hash);
  std::size_t slot = static_cast<std::size_t>(hash) & mask;
  for (int probe = 0; probe < 4; ++probe, slot = (slot + 1) & mask) {
    const uint32_t entry = slots_[slot];
    if (entry == 0) return;
    if ((entry & ~positionMask_) == tag) {
      prefetch(&records[(entry & positionMask_) - 1]);
      return;
    }
  }
}

void HopIndex::appended(const std::vector<link>& records) {
  // Anything but exactly one record more than the table covers: start over.
  if (records.size() != indexed_ + 1) {
    restart(records);
    return;
  }
  if (records.size() * 2 > slots_.size()) {
    rebuild(records, 0);  // grown by its own record: what is marked still holds
    return;
  }
  const std::size_t position = records.size() - 1;
  const link& record = records[position];
  if (missSlot_ != npos &&
      missKey_ == keyOf(record.fromNet, record.fromNode, record.toNet, record.toNode)) {
    if (missSlot_ == kOverflow)
      overflow_[missKey_] = static_cast<uint32_t>(position);
    else
      slots_[missSlot_] = missTag_ | static_cast<uint32_t>(position + 1);
  } else {
    insert(records, position);
  }
  missSlot_ = npos;
  indexed_ = records.size();
  data_ = records.data();
}

}  // namespace linktrail

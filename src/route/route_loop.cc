#include "route/route_loop.h"

#include <cstddef>
#include <cstring>

#include "route/route_text.h"

namespace linktrail {

namespace {

// A route text holds at most kRouteSize bytes, and every system on it takes
// two at least ("1 "): the table stays under half full.
constexpr std::size_t kSlots = 4096;
static_assert(kSlots >= kRouteSize);
constexpr int32_t kMaxAddressPart = 65535;
// Longer tokens are no address the route extraction would take either.
constexpr std::size_t kMaxToken = 31;

bool isRouteBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isSystemAddress(const NodeAddress& address) {
  return address.net >= 0 && address.net <= kMaxAddressPart && address.node >= 0 &&
         address.node <= kMaxAddressPart;
}

uint64_t keyOf(const NodeAddress& address) {
  return (uint64_t{static_cast<uint32_t>(address.net)} << 32) | static_cast<uint32_t>(address.node);
}

// The token as recordHops (route.cc) reads it after `previous`; false where
// it ends the route there.
bool readToken(const char* token, const NodeAddress& previous, bool first, NodeAddress* address) {
  if (std::strchr(token, '/') != nullptr) {
    if (!scanNetNode(token, address)) return false;
  } else {
    // PATH never carries a zone: a first token without a net gives no route.
    if (first) return false;
    *address = {previous.net, leadingInt(token)};
  }
  return isSystemAddress(*address);
}

}  // namespace

uint32_t LoopFinder::seen(const NodeAddress& address, uint32_t position) {
  const uint64_t key = keyOf(address);
  std::size_t i = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 52) & (kSlots - 1);
  for (;; i = (i + 1) & (kSlots - 1)) {
    Slot& slot = slots_[i];
    if (slot.stamp != stamp_) {
      slot = {key, stamp_, position};
      return kNew;
    }
    if (slot.key == key) return slot.position;
  }
}

bool LoopFinder::find(const char* path, std::size_t length, const NodeAddress& own,
                      std::vector<NodeAddress>* loop) {
  if (slots_.empty()) {
    slots_.resize(kSlots);
    route_.reserve(kRouteSize / 2 + 1);
  }
  if (++stamp_ == 0) {
    // Once in four billion routes the stamps start again from a clean table.
    for (Slot& slot : slots_) slot.stamp = 0;
    stamp_ = 1;
  }
  route_.clear();
  auto appear = [&](const NodeAddress& address) {
    if (!route_.empty() && route_.back() == address) return false;
    const uint32_t earlier = seen(address, static_cast<uint32_t>(route_.size()));
    route_.push_back(address);
    if (earlier == kNew) return false;
    loop->assign(route_.begin() + static_cast<std::ptrdiff_t>(earlier), route_.end());
    return true;
  };
  const char* p = path;
  const char* end = path + length;
  NodeAddress previous;
  while (p < end) {
    while (p < end && isRouteBlank(*p)) ++p;
    if (p == end) break;
    const char* start = p;
    while (p < end && !isRouteBlank(*p)) ++p;
    const std::size_t size = static_cast<std::size_t>(p - start);
    // The route ends here, before this node: no hop into it, no loop
    // through it.
    if (size > kMaxToken) return false;
    char token[kMaxToken + 1];
    std::memcpy(token, start, size);
    token[size] = '\0';
    NodeAddress current;
    if (!readToken(token, previous, route_.empty(), &current)) return false;
    if (appear(current)) return true;
    previous = current;
  }
  // A message without a PATH has no route to come back on.
  return !route_.empty() && appear(own);
}

}  // namespace linktrail

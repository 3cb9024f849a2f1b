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
// Routes of up to this many systems are searched without the table.
constexpr std::size_t kShortRoute = 32;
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

// Up to nine digits; the position after them, or null when there are none
// or more.
const char* plainNumber(const char* p, const char* end, int32_t* value) {
  const char* start = p;
  int32_t n = 0;
  while (p < end && *p >= '0' && *p <= '9') {
    if (p - start == 9) return nullptr;
    n = n * 10 + (*p++ - '0');
  }
  if (p == start) return nullptr;
  *value = n;
  return p;
}

// The token [start, end) as recordHops (route.cc) reads it after `previous`;
// false where it ends the route there. The shapes nearly every token has,
// "net/node" and a bare node in plain digits, are read in one go.
bool readToken(const char* start, const char* end, const NodeAddress& previous, bool first,
               NodeAddress* address) {
  int32_t net = 0;
  const char* p = plainNumber(start, end, &net);
  if (p == end && !first) {
    *address = {previous.net, net};
    return isSystemAddress(*address);
  }
  int32_t node = 0;
  if (p != nullptr && p != end && *p == '/' && plainNumber(p + 1, end, &node) == end) {
    *address = {net, node};
    return isSystemAddress(*address);
  }
  const std::size_t size = static_cast<std::size_t>(end - start);
  if (size > kMaxToken) return false;
  char token[kMaxToken + 1];
  std::memcpy(token, start, size);
  token[size] = '\0';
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

bool LoopFinder::appear(const NodeAddress& address, std::vector<NodeAddress>* loop) {
  if (!route_.empty() && route_.back() == address) return false;
  const std::size_t at = route_.size();
  uint32_t earlier = kNew;
  if (at < kShortRoute) {
    // A route of a few systems is searched in place: its systems lie in
    // one or two cache lines, and the table's slots would be cold.
    for (std::size_t i = 0; i < at && earlier == kNew; ++i)
      if (route_[i] == address) earlier = static_cast<uint32_t>(i);
  } else {
    if (at == kShortRoute)
      for (std::size_t i = 0; i < at; ++i) seen(route_[i], static_cast<uint32_t>(i));
    earlier = seen(address, static_cast<uint32_t>(at));
  }
  route_.push_back(address);
  if (earlier == kNew) return false;
  loop->assign(route_.begin() + static_cast<std::ptrdiff_t>(earlier), route_.end());
  return true;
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
  const char* p = path;
  const char* end = path + length;
  NodeAddress previous;
  while (p < end) {
    while (p < end && isRouteBlank(*p)) ++p;
    if (p == end) break;
    const char* start = p;
    while (p < end && !isRouteBlank(*p)) ++p;
    NodeAddress current;
    // The route ends here, before this node: no hop into it, no loop
    // through it.
    if (!readToken(start, p, previous, route_.empty(), &current)) return false;
    if (appear(current, loop)) return true;
    previous = current;
  }
  // A message without a PATH has no route to come back on.
  return !route_.empty() && appear(own, loop);
}

}  // namespace linktrail

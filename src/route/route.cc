#include "route/route.h"

#include <algorithm>
#include <cstring>

namespace linktrail {

namespace {

// Net and node numbers are 16-bit in every FidoNet address format, so a PATH
// token outside 0-65535 names no system and ends the route like any token
// that does not read.
constexpr int32_t kMaxAddressPart = 65535;

bool isSystemAddress(const NodeAddress& address) {
  return address.net >= 0 && address.net <= kMaxAddressPart && address.node >= 0 &&
         address.node <= kMaxAddressPart;
}

bool isRouteBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Writes a number in decimal at `to`; the position after its last digit.
char* appendNumber(char* to, int32_t value) {
  uint32_t magnitude = static_cast<uint32_t>(value);
  if (value < 0) {
    *to++ = '-';
    magnitude = 0u - magnitude;
  }
  char digits[10];
  std::size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  while (n > 0) *to++ = digits[--n];
  return to;
}

// The PATH values of a message joined by blanks, and then the own address.
class RouteText {
 public:
  // Only what is used is written: a message's route is a few hundred bytes
  // of the 4 KB, and a route is made for every echomail message.
  RouteText() { text_[0] = '\0'; }

  // The PATH values as gathered, each followed by a blank: they fit, with
  // room for the own address (prepareRoute saw to it).
  void assignPath(const char* path, std::size_t length) {
    std::memcpy(text_, path, length);
    used_ = length;
    text_[used_] = '\0';
  }

  std::size_t size() const { return used_; }
  char* data() { return text_; }
  // Where the own address begins, once appended.
  const char* ownAddress() const { return text_ + pathUsed_; }

  // " net/node", as "%d" writes the numbers.
  void appendOwnAddress(const NodeAddress& own) {
    pathUsed_ = used_;
    char* p = text_ + used_;
    *p++ = ' ';
    p = appendNumber(p, own.net);
    *p++ = '/';
    p = appendNumber(p, own.node);
    *p = '\0';
    used_ = static_cast<std::size_t>(p - text_);
  }

 private:
  char text_[kRouteSize];
  std::size_t used_ = 0;
  std::size_t pathUsed_ = 0;
};

// A tail is the text from a kludge to the message text's zero, with no zero
// inside: it repeats the kept one exactly when their lengths and bytes agree.
bool sameTail(const RunState& run, const char* tail, std::size_t length) {
  if (length != run.lastPathTailLength) return false;
  const char* kept = run.lastPathTailAt != nullptr ? run.lastPathTailAt : run.lastPathTail.data();
  return std::memcmp(tail, kept, length) == 0;
}

// The tail is kept where it is, in the message being walked, and copied only
// when that text goes away (keepLastTail): most tails are replaced by the next
// message's before then.
void keepTail(RunState& run, const Area& area, const char* tail, std::size_t length) {
  run.lastPathTailAt = tail;
  run.lastPathTailLength = std::min(length, run.lastPathTail.size() - 1);
  run.lastPathArea = &area;
}

// Next token of the route text: its start, with its end made a zero; null at
// the end of the text.
char* nextToken(char** cursor) {
  char* p = *cursor;
  while (isRouteBlank(*p)) ++p;
  if (*p == '\0') return nullptr;
  char* start = p;
  while (*p != '\0' && !isRouteBlank(*p)) ++p;
  if (*p != '\0') *p++ = '\0';
  *cursor = p;
  return start;
}

// Up to nine digits (so nothing saturates); the position after them, or null
// when there are none or more.
const char* plainNumber(const char* p, int32_t* value) {
  const char* start = p;
  int32_t n = 0;
  while (*p >= '0' && *p <= '9') {
    if (p - start == 9) return nullptr;
    n = n * 10 + (*p++ - '0');
  }
  if (p == start) return nullptr;
  *value = n;
  return p;
}

// The two shapes nearly every PATH token has, "net/node" and a bare "node"
// in plain digits, read in one go; they give what the lenient readers below
// would. False for any other token, which is left to those.
bool readPlainAddress(const char* token, const NodeAddress& previous, NodeAddress* address) {
  int32_t first = 0;
  const char* p = plainNumber(token, &first);
  if (p == nullptr) return false;
  if (*p == '\0') {
    *address = {previous.net, first};
    return true;
  }
  int32_t second = 0;
  if (*p != '/' || (p = plainNumber(p + 1, &second)) == nullptr || *p != '\0') return false;
  *address = {first, second};
  return true;
}

void recordHopSeen(Area& area, const NodeAddress& from, const NodeAddress& to, uint32_t day,
                   uint32_t runDay) {
  const std::size_t found = area.hopIndex.find(area.records, from, to);
  if (found != HopIndex::npos) {
    link& record = area.records[found];
    // An older message never makes a hop look older; a day after the run's
    // is a clock that was wrong, and any true day puts it right.
    if (record.lastSeen < day || record.lastSeen > runDay) {
      record.lastSeen = day;
      area.changed = true;
    }
    return;
  }
  if (area.records.size() == area.records.capacity())
    area.records.reserve(area.records.size() * 3 / 2 + 4);
  area.records.push_back({to.net, to.node, from.net, from.node, day});
  area.hopIndex.appended(area.records);
  area.changed = true;
}

// The hops of a route are looked up in batches: the table slots of a batch
// are asked of the memory together, so that the fetches of a busy area's
// scattered slots and records overlap instead of following one another.
class HopBatch {
 public:
  // Left uninitialised on purpose: a batch is made for every message.
  HopBatch() {}

  bool add(const NodeAddress& from, const NodeAddress& to) {
    hops_[size_] = {from.net, from.node, to.net, to.node};
    return ++size_ == kSize;
  }
  void record(Area& area, uint32_t day, uint32_t runDay) {
    for (std::size_t i = 0; i < size_; ++i)
      area.hopIndex.prefetchSlot(area.records, from(i), to(i));
    for (std::size_t i = 0; i < size_; ++i)
      area.hopIndex.prefetchRecord(area.records, from(i), to(i));
    for (std::size_t i = 0; i < size_; ++i) recordHopSeen(area, from(i), to(i), day, runDay);
    size_ = 0;
  }

 private:
  struct Pending {
    int32_t fromNet, fromNode, toNet, toNode;
  };
  NodeAddress from(std::size_t i) const { return {hops_[i].fromNet, hops_[i].fromNode}; }
  NodeAddress to(std::size_t i) const { return {hops_[i].toNet, hops_[i].toNode}; }

  static constexpr std::size_t kSize = 32;
  Pending hops_[kSize];
  std::size_t size_ = 0;
};

// The own address at the end, a configured one, is taken as it is.
void recordHops(Area& area, char* route, const char* ownAddress, uint32_t day, uint32_t runDay) {
  char* cursor = route;
  const char* first = nextToken(&cursor);
  NodeAddress previous;
  // PATH never carries a zone; a first address that does not read as
  // net/node (a zone, a bare number) gives no route.
  if (first == nullptr || !scanNetNode(first, &previous)) return;
  if (first < ownAddress && !isSystemAddress(previous)) return;
  HopBatch batch;
  while (const char* token = nextToken(&cursor)) {
    NodeAddress current;
    if (readPlainAddress(token, previous, &current)) {
    } else if (std::strchr(token, '/') != nullptr) {
      // An address that does not read as net/node (say 2:5020/1) ends the
      // route: the bare nodes after it could not be put into their net, and
      // a hop across it would join two systems that were not neighbours.
      if (!scanNetNode(token, &current)) break;
    } else {
      // FTS-0004 net compression: a bare number is a node of the net before.
      current = {previous.net, leadingInt(token)};
    }
    if (token < ownAddress && !isSystemAddress(current)) break;
    if (current != previous && batch.add(previous, current)) batch.record(area, day, runDay);
    previous = current;
  }
  batch.record(area, day, runDay);
}

}  // namespace

void recordHop(Area& area, const NodeAddress& from, const NodeAddress& to, uint32_t runDay) {
  recordHopSeen(area, from, to, runDay, runDay);
}

void keepLastTail(RunState& run) {
  if (run.lastPathTailAt == nullptr) return;
  std::memcpy(run.lastPathTail.data(), run.lastPathTailAt, run.lastPathTailLength);
  run.lastPathTail[run.lastPathTailLength] = '\0';
  run.lastPathTailAt = nullptr;
}

bool takeRoute(RunState& run, const Area& area, const char* text, std::size_t length,
               const std::vector<std::size_t>& marks, const MessageRoute& route) {
  // The tail from a kludge to the end repeats only when the same message
  // comes again (a dupe, or one packet tossed twice): its hops are known.
  // A message of another area with the same tail still counts.
  for (std::size_t i = route.marksBegin; i < route.marksEnd; ++i) {
    const std::size_t found = marks[i];
    if (run.lastPathArea == &area && sameTail(run, text + found, length - found)) return false;
    keepTail(run, area, text + found, length - found);
  }
  return route.fits;
}

void recordRoute(RouteNumbers& numbers, Area& area, const NodeAddress& own, const char* path,
                 std::size_t pathLength, uint32_t runDay) {
  recordRouteSeen(numbers, area, own, path, pathLength, runDay, runDay);
}

void recordRouteSeen(RouteNumbers& numbers, Area& area, const NodeAddress& own, const char* path,
                     std::size_t pathLength, uint32_t day, uint32_t runDay) {
  RouteText route;
  route.assignPath(path, pathLength);
  route.appendOwnAddress(own);
  // A route this area recorded today already refreshes nothing.
  const uint32_t number = numbers.numberOf(route.data(), route.size());
  if (number != RouteNumbers::kNone &&
      area.hopIndex.routeRecorded(area.records, numbers, number, day))
    return;
  recordHops(area, route.data(), route.ownAddress(), day, runDay);
  if (number != RouteNumbers::kNone) area.hopIndex.markRoute(area.records, numbers, number, day);
}

}  // namespace linktrail

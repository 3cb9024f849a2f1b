#include "route/route_text.h"

#include <cstring>

#include "route/kludge_search.h"

namespace linktrail {

namespace {

bool startsLine(const char* text, std::size_t at) {
  return at > 0 && (text[at - 1] == '\r' || text[at - 1] == '\n');
}

// Gathers the values of the line-starting PATH kludges from `from` on. False
// when the message must add nothing because its PATH does not fit the route
// text: each system adds itself at the end of PATH, so what does not fit are
// the systems next to this node, and the last one that fits would come out
// as this node's direct neighbour, which it never was.
bool gatherPath(const char* text, std::size_t length, std::size_t from,
                std::vector<std::size_t>* marks, std::string* paths, std::size_t pathBegin) {
  std::size_t pos = from;
  while (length - pos > kPathLength) {
    const std::size_t found = findPathKludge(text, length, pos);
    if (found == kNotFound) break;
    const std::size_t used = paths->size() - pathBegin;
    // Past the limit a kludge is neither read nor compared, but one that
    // starts a line still belongs to the route.
    if (used >= kRouteLimit) {
      if (startsLine(text, found)) return false;
      pos = found + kPathLength - 1;
      continue;
    }
    // Every kludge before the limit has its tail compared with the last one,
    // also one inside a line.
    marks->push_back(found);
    // Only a kludge at the start of a line is one: a tosser leaves ^APATH:
    // inside a line alone, so that is quoted text, not routing.
    if (!startsLine(text, found)) {
      pos = found + kPathLength - 1;
      continue;
    }
    std::size_t value = found + kPathLength;
    while (text[value] == ' ') ++value;
    // The value runs to the line end (CR or LF) or to the end of the text.
    const std::size_t end = value + std::strcspn(text + value, "\r\n");
    const std::size_t room = kRouteSize - kOwnAddressRoom - used - 1;  // 1 for the blank
    if (end - value > room) return false;
    paths->append(text + value, end - value);
    paths->push_back(' ');
    pos = end;
  }
  return true;
}

}  // namespace

void prepareRoute(const char* text, std::size_t length, std::vector<std::size_t>* marks,
                  std::string* paths, MessageRoute* route) {
  // The route is the PATH after the last SEEN-BY line.
  const std::size_t anchor = findLastSeenBy(text, length);
  route->marksBegin = marks->size();
  route->pathBegin = paths->size();
  route->fits =
      gatherPath(text, length, anchor == kNotFound ? 0 : anchor, marks, paths, route->pathBegin);
  route->marksEnd = marks->size();
  route->pathEnd = paths->size();
}

}  // namespace linktrail

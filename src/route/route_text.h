// The PATH part of a message's route, gathered from its text: the values of
// the line-starting ^APATH: kludges after the last SEEN-BY line, joined, and
// where the kludges are whose tails the run compares with the last one. It
// depends on the text alone, so the packet readers prepare it on their own
// threads, and the message base readers call it on a *.MSG text.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace linktrail {

// The route text of one message: the PATH values, each followed by a blank,
// and this node's address. Gathering stops once kRouteLimit bytes are
// collected; kOwnAddressRoom is kept for " %d/%d" of the own address.
inline constexpr std::size_t kRouteSize = 4096;
inline constexpr std::size_t kRouteLimit = 3600;
inline constexpr std::size_t kOwnAddressRoom = sizeof " -2147483648/-2147483648";

// The PATH part of one message's route, as positions in the marks and paths
// that prepareRoute appended to.
struct MessageRoute {
  // Positions in the text of the ^APATH: kludges whose tail the run compares
  // with the last one, in order: marks[marksBegin, marksEnd).
  std::size_t marksBegin = 0;
  std::size_t marksEnd = 0;
  // The values joined: paths[pathBegin, pathEnd).
  std::size_t pathBegin = 0;
  std::size_t pathEnd = 0;
  // False: the message adds no route (its PATH does not fit the route text).
  bool fits = false;
};

// Prepares the route of one message text, appending to `marks` and `paths`.
// `text` runs from the CR that ends the AREA line (or the text's start) to
// the text's zero, at text[length].
void prepareRoute(const char* text, std::size_t length, std::vector<std::size_t>* marks,
                  std::string* paths, MessageRoute* route);

}  // namespace linktrail

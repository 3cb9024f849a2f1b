// One message's route taken and recorded in one go, as the unit tests, the
// fuzz targets and the benchmarks give it: the scan's own steps
// (prepareRoute, takeRoute, keepLastTail, recordRoute) on the calling thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/area.h"
#include "route/route.h"
#include "run/run_state.h"

namespace linktrail::test {

// `text` runs from the CR that ends the AREA line to the message text's end,
// and its data() is followed by the text's terminating zero (as a
// std::string's or a literal's is). Adds or refreshes the area's records;
// reports nothing.
inline void addRoute(RunState& run, Area& area, std::string_view text) {
  std::vector<std::size_t> marks;
  std::string paths;
  MessageRoute route;
  prepareRoute(text.data(), text.size(), &marks, &paths, &route);
  const bool taken = takeRoute(run, area, text.data(), text.size(), marks, route);
  keepLastTail(run);
  if (!taken) return;
  recordRoute(run.routeNumbers, area, ownAddress(run, area), paths.data() + route.pathBegin,
              route.pathEnd - route.pathBegin, run.runDay);
}

}  // namespace linktrail::test

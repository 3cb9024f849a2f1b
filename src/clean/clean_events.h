// The events of the clean pass (with EventFile): a feed into this node that
// ageing dropped (lost), one that went longer than SilentDays without a hop
// (silent, once: the event names the day it was last seen, and a feed
// recorded silent on that day is not recorded again), a killed area; then
// the event file's events older than its keep age dropped.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "base/area.h"
#include "base/node_address.h"
#include "run/run_state.h"

namespace linktrail {

class CleanEvents {
 public:
  // Reads the silent feeds already recorded; a file that cannot be read is
  // reported, and its events are then not added to.
  explicit CleanEvents(RunState& run);

  // The feeds into this node of the area before its ageing.
  void before(const RunState& run, const Area& area);
  // After the ageing: the feeds lost and the ones now silent.
  void after(RunState& run, const std::string& key, const Area& area);
  void killed(const std::string& key, const Area& area);
  // Appends the events and ages the file.
  void write(RunState& run);

 private:
  struct Feed {
    NodeAddress from;
    uint32_t lastSeen = 0;
  };
  static std::vector<Feed> feedsInto(const std::vector<link>& records, const NodeAddress& own);

  bool usable_ = false;  // with EventFile, and its file could be read
  std::vector<Feed> before_;
  std::set<std::tuple<std::string, int32_t, int32_t, uint32_t>> silent_;
  std::vector<Event> events_;
};

}  // namespace linktrail

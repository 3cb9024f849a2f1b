/*
 * Builds the link records the benchmarks run on, in two shapes: random hops without duplicates, or
 * a tree of systems growing out from one root address. Both functions draw from a corpus::Random
 * made from the seed argument, so equal arguments give equal records, and both loop until n
 * records exist, with rejected draws simply repeated.
 */
#include "bench_support.h"

#include <algorithm>
#include <set>
#include <tuple>

#include "corpus.h"

namespace linktrail::bench {

std::vector<link> sampleRecords(std::size_t n, uint32_t day, uint64_t seed) {
  corpus::Random random(seed);
  std::set<std::tuple<int32_t, int32_t, int32_t, int32_t>> seen;
  std::vector<link> records;
  records.reserve(n);
  while (records.size() < n) {
    link r;
    r.fromNet = 400 + static_cast<int32_t>(random.below(300));
    r.fromNode = 1 + static_cast<int32_t>(random.below(500));
    r.toNet = random.chance(0.5) ? r.fromNet : 400 + static_cast<int32_t>(random.below(300));
    r.toNode = 1 + static_cast<int32_t>(random.below(500));
    r.lastSeen = day;
    if (r.toNet == r.fromNet && r.toNode == r.fromNode) continue;
    if (seen.insert({r.toNet, r.toNode, r.fromNet, r.fromNode}).second) records.push_back(r);
  }
  return records;
}

std::vector<link> routeRecords(std::size_t n, int32_t ownNet, int32_t ownNode, uint32_t day,
                               uint64_t seed) {
  corpus::Random random(seed);
  struct System {
    int32_t net;
    int32_t node;
    int depth;
  };
  std::vector<System> systems = {{ownNet, ownNode, 0}};
  std::set<std::tuple<int32_t, int32_t, int32_t, int32_t>> seen;
  std::vector<link> records;
  records.reserve(n);
  while (records.size() < n) {
    const System* from = nullptr;
    const System* to = nullptr;
    if (systems.size() > 2 && random.chance(0.1)) {
      from = &systems[1 + random.below(static_cast<uint32_t>(systems.size() - 1))];
      to = &systems[random.below(static_cast<uint32_t>(systems.size()))];
    } else {
      // A new system, fed by one seen before; routes of FidoNet mail are at
      // most a few dozen systems long.
      std::size_t parent = 0;
      // Half the draws look back over the newest 64 systems, which makes for long chains. The
      // other half cover the whole list, root included, so a parent above the depth limit can be
      // found and the loop ends.
      do {
        const std::size_t count = systems.size();
        const std::size_t window = random.chance(0.5) ? std::min<std::size_t>(count, 64) : count;
        parent = count - 1 - random.below(static_cast<uint32_t>(window));
      } while (systems[parent].depth >= 24);
      // Forty systems share a net: with 85 systems present, the next one becomes 402/6.
      const int32_t count = static_cast<int32_t>(systems.size());
      systems.push_back({400 + count / 40, 1 + count % 40, systems[parent].depth + 1});
      // Both pointers are taken after push_back, which may move the vector's elements.
      from = &systems.back();
      to = &systems[parent];
    }
    if (from->net == to->net && from->node == to->node) continue;
    if (!seen.insert({to->net, to->node, from->net, from->node}).second) continue;
    link r;
    r.toNet = to->net;
    r.toNode = to->node;
    r.fromNet = from->net;
    r.fromNode = from->node;
    r.lastSeen = day;
    records.push_back(r);
  }
  return records;
}

}  // namespace linktrail::bench

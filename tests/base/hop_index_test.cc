// The record search table against the plain search it replaces: the newest
// record of a hop, found after appends, duplicates in a loaded base, records
// replaced or shortened behind the table's back, copies of the area, and hops
// made to crowd one stretch of the table.
#include "base/hop_index.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/area.h"

namespace linktrail {
namespace {

// The newest record of the hop, searched from the end.
std::size_t newest(const std::vector<link>& records, NodeAddress from, NodeAddress to) {
  for (std::size_t i = records.size(); i-- > 0;)
    if (records[i].toNet == to.net && records[i].toNode == to.node &&
        records[i].fromNet == from.net && records[i].fromNode == from.node)
      return i;
  return HopIndex::npos;
}

// Small, fixed pseudo-random numbers: the same sequence every run.
struct Numbers {
  uint64_t state = 0x2545F4914F6CDD1Dull;
  int32_t below(int32_t n) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<int32_t>(state % static_cast<uint64_t>(n));
  }
};

TEST(HopIndex, AgreesWithThePlainSearchWhileRecordsAreAppended) {
  // Few nets and nodes, so that lookups hit often and probe runs collide.
  Numbers numbers;
  std::vector<link> records;
  HopIndex index;
  for (int step = 0; step < 20000; ++step) {
    const NodeAddress from{numbers.below(4), numbers.below(60)};
    const NodeAddress to{numbers.below(4) - 1, numbers.below(60)};
    const std::size_t found = index.find(records, from, to);
    ASSERT_EQ(found, newest(records, from, to)) << "step " << step;
    if (found == HopIndex::npos) {
      records.push_back({to.net, to.node, from.net, from.node, 1});
      index.appended(records);
    }
  }
  EXPECT_GT(records.size(), 1000u);
}

TEST(HopIndex, HopsMadeToCrowdOneSlotAreStillFoundExactly) {
  // 300 hops whose hash picks one slot of the 1024 that 300 to 512 records
  // get, found by trying addresses as a hostile packet would; every third
  // also comes again later, so the newest record must win in the map too.
  std::vector<std::pair<NodeAddress, NodeAddress>> crowd;
  for (int32_t node = 0; crowd.size() < 300; ++node) {
    const NodeAddress from{5020, node};
    const NodeAddress to{5020, 1};
    if ((HopIndex::hashOf(from, to) & 1023) == 7) crowd.emplace_back(from, to);
  }
  std::vector<link> records;
  HopIndex index;
  auto record = [&](const std::pair<NodeAddress, NodeAddress>& hop) {
    const std::size_t found = index.find(records, hop.first, hop.second);
    ASSERT_EQ(found, newest(records, hop.first, hop.second));
    records.push_back({hop.second.net, hop.second.node, hop.first.net, hop.first.node, 1});
    index.appended(records);
  };
  for (const auto& hop : crowd) record(hop);
  for (std::size_t i = 0; i < crowd.size(); i += 3) record(crowd[i]);
  HopIndex reloaded;  // built at once from the whole base, duplicates and all
  for (const auto& hop : crowd) {
    EXPECT_EQ(index.find(records, hop.first, hop.second), newest(records, hop.first, hop.second));
    EXPECT_EQ(reloaded.find(records, hop.first, hop.second),
              newest(records, hop.first, hop.second));
  }
  EXPECT_EQ(index.find(records, {5020, -1}, {5020, 1}), HopIndex::npos);
  EXPECT_EQ(records.size(), 400u);
}

TEST(HopIndex, FollowsRecordsChangedBehindItsBack) {
  struct Case {
    const char* what;
    std::vector<link> records;  // what the records become after the first search
    std::size_t expected;       // where the hop 1/1 -> 2/2 is then
  };
  const link hop{2, 2, 1, 1, 7};
  const link other{3, 3, 2, 2, 7};
  const std::vector<Case> cases = {
      {"duplicates of a loaded base: the newest", {hop, other, hop, other}, 2},
      {"shortened", {other}, HopIndex::npos},
      {"replaced by as many others", {other, other, other}, HopIndex::npos},
      {"grown by two", {other, other, other, other, hop}, 4},
  };
  for (const Case& c : cases) {
    std::vector<link> records = {other, hop, other};
    HopIndex index;
    ASSERT_EQ(index.find(records, {1, 1}, {2, 2}), 1u) << c.what;
    std::vector<link> replacement = c.records;
    records.swap(replacement);  // a new array, as a load or an assignment gives
    EXPECT_EQ(index.find(records, {1, 1}, {2, 2}), c.expected) << c.what;
  }
}

TEST(HopIndex, AnAreaCopyAndAReloadSearchTheirOwnRecords) {
  Area area;
  area.records = {{2, 2, 1, 1, 7}};
  ASSERT_EQ(area.hopIndex.find(area.records, {1, 1}, {2, 2}), 0u);
  Area copy = area;
  copy.records[0] = {9, 9, 8, 8, 7};
  EXPECT_EQ(copy.hopIndex.find(copy.records, {1, 1}, {2, 2}), HopIndex::npos);
  EXPECT_EQ(copy.hopIndex.find(copy.records, {8, 8}, {9, 9}), 0u);
  // A missing base leaves no records; the table must not remember the old.
  area.tag = "NO.SUCH.AREA";
  area.loadBase("/nonexistent-linktrail-dir/");
  EXPECT_EQ(area.hopIndex.find(area.records, {1, 1}, {2, 2}), HopIndex::npos);
}

}  // namespace
}  // namespace linktrail

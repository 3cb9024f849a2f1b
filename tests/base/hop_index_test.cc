// The record search table against the plain search it replaces: the newest
// record of a hop, found after appends, duplicates in a loaded base, records
// replaced or shortened behind the table's back, copies of the area, hops
// made to crowd one stretch of the table or to look alike in its slots, and
// appends that do not follow a search that missed.
#include "base/hop_index.h"

#include <gtest/gtest.h>

#include <algorithm>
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

TEST(HopIndex, HopsAlikeInTheBitsASmallTableKeepsAreToldApart) {
  // Two hops whose hashes agree in the slot bits of a small table and in the
  // high half beside them, found among many by sorting: each slot of theirs
  // then looks like the other's until its record is read.
  std::vector<std::pair<uint64_t, int32_t>> hashes;
  for (int32_t node = 0; node < 400000; ++node)
    hashes.emplace_back(HopIndex::hashOf({5020, node}, {5020, 1}) & 0x0FFFFFFF0000000Full, node);
  std::sort(hashes.begin(), hashes.end());
  std::size_t twin = 1;
  while (twin < hashes.size() && hashes[twin].first != hashes[twin - 1].first) ++twin;
  ASSERT_LT(twin, hashes.size());
  const NodeAddress a{5020, hashes[twin - 1].second};
  const NodeAddress b{5020, hashes[twin].second};
  const NodeAddress to{5020, 1};
  std::vector<link> records = {{to.net, to.node, a.net, a.node, 1}};
  HopIndex index;
  EXPECT_EQ(index.find(records, a, to), 0u);
  EXPECT_EQ(index.find(records, b, to), HopIndex::npos);
  records.push_back({to.net, to.node, b.net, b.node, 1});
  index.appended(records);
  EXPECT_EQ(index.find(records, a, to), 0u);
  EXPECT_EQ(index.find(records, b, to), 1u);
  HopIndex reloaded;
  EXPECT_EQ(reloaded.find(records, b, to), 1u);
  EXPECT_EQ(reloaded.find(records, a, to), 0u);
}

TEST(HopIndex, TakesInAppendsThatNoMissJustBefore) {
  // appended() may follow a find() of another hop, a find() that knew the
  // hop, or none at all; the record must be found all the same.
  const NodeAddress a{1, 1}, b{2, 2}, c{3, 3};
  struct Case {
    const char* what;
    std::vector<std::pair<NodeAddress, NodeAddress>> looked;  // before the append of a -> b
  };
  const std::vector<Case> cases = {
      {"no search", {}},
      {"another hop missed", {{c, b}}},
      {"the hop missed, then another", {{a, b}, {c, a}}},
      {"the hop missed, then one known", {{a, b}, {b, c}}},
  };
  for (const Case& k : cases) {
    std::vector<link> records = {{c.net, c.node, b.net, b.node, 1}};
    HopIndex index;
    ASSERT_EQ(index.find(records, b, c), 0u) << k.what;
    for (const auto& hop : k.looked) index.find(records, hop.first, hop.second);
    records.push_back({b.net, b.node, a.net, a.node, 1});
    index.appended(records);
    EXPECT_EQ(index.find(records, a, b), 1u) << k.what;
    // The same hop again, with no search: the newer record counts.
    records.push_back({b.net, b.node, a.net, a.node, 2});
    index.appended(records);
    EXPECT_EQ(index.find(records, a, b), 2u) << k.what;
    EXPECT_EQ(index.find(records, b, c), 0u) << k.what;
    EXPECT_EQ(index.find(records, c, a), HopIndex::npos) << k.what;
  }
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

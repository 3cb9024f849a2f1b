/*
 * Checks the view that buildRouteView makes from recorded hops: its tree, its loops and health
 * marks, and what addRecordedLoops changes in it afterwards. The tree is compared with the one
 * buildChain makes from the same hops, by writing both as one line of text through the two shape()
 * overloads. The other tests read the view's fields, where loops and marks are indexes into the
 * view's own lists, not addresses. Days are plain numbers and 100 is the current day.
 */
#include "views/route_view.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "report/chain.h"

namespace linktrail {
namespace {

// The receiving system comes first and the one feeding it second, so hop(1, 1, 1, 2) means 1/2
// feeds 1/1. The default day is the current day the tests pass, so such a hop is 0 days old.
link hop(int32_t toNet, int32_t toNode, int32_t fromNet, int32_t fromNode, uint32_t seen = 100) {
  return link{toNet, toNode, fromNet, fromNode, seen};
}

// The tree as one line of nested addresses, for both tree types.
std::string shape(const Chain& c) {
  // A leaf is its bare address and each child is followed by a space: 2/463 fed by 2/100 (itself
  // fed by 1/5) and by 3/7 gives "2/463(2/100(1/5 ) 3/7 )". Both overloads must keep one format,
  // or equal trees would compare as different.
  std::string out = std::to_string(c.net) + "/" + std::to_string(c.node);
  if (c.children.empty()) return out;
  out += "(";
  for (const Chain& child : c.children) out += shape(child) + " ";
  return out + ")";
}

// Children are indexes into view.tree and a place names its system by index, so one system can
// stand at several places. The root is place 0.
std::string shape(const RouteView& view, std::size_t place = 0) {
  const RouteView::Place& p = view.tree[place];
  const NodeAddress a = view.systems[p.system];
  std::string out = std::to_string(a.net) + "/" + std::to_string(a.node);
  if (p.children.empty()) return out;
  out += "(";
  for (const std::size_t child : p.children) out += shape(view, child) + " ";
  return out + ")";
}

std::string reportShape(const std::vector<link>& records, NodeAddress own) {
  Chain root(own.net, own.node);
  // The copy keeps the caller's records as they were whatever buildChain does with its list, since
  // buildRouteView is given the same records.
  std::vector<link> work = records;
  buildChain(root, work);
  return shape(root);
}

TEST(RouteView, TreeIsTheReportTree) {
  const NodeAddress own{2, 463};
  const std::vector<std::vector<link>> sets = {
      {},
      {hop(5, 5, 6, 6)},
      {hop(2, 463, 3, 7), hop(2, 100, 1, 5), hop(2, 463, 2, 100)},
      {hop(2, 463, 1, 1), hop(1, 1, 2, 2), hop(2, 2, 1, 1)},
      {hop(2, 463, 1, 1), hop(2, 463, 2, 2), hop(1, 1, 3, 3), hop(2, 2, 3, 3), hop(3, 3, 4, 4)},
      {hop(2, 463, 2, 5), hop(2, 463, 1, 10), hop(2, 463, 2, 3), hop(2, 463, -1, 0)},
      {hop(2, 463, 1, 1), hop(2, 463, 1, 1), hop(1, 1, 9, 9)},
      {hop(2, 463, 1, 1), hop(1, 1, 2, 463), hop(2, 463, 3, 3)},
  };
  for (const auto& records : sets)
    EXPECT_EQ(shape(buildRouteView(records, own, 100, 7)), reportShape(records, own));
  std::mt19937 random(1616);
  for (int round = 0; round < 200; ++round) {
    std::vector<link> records;
    // Six values for each part leave only 36 possible addresses, so up to 80 hops readily repeat,
    // form loops and touch 0/0, which is this node here.
    std::uniform_int_distribution<int32_t> part(-2, 3);
    const int count = 1 + round % 80;
    for (int i = 0; i < count; ++i)
      records.push_back(hop(part(random), part(random), part(random), part(random)));
    ASSERT_EQ(shape(buildRouteView(records, {0, 0}, 100, 7)), reportShape(records, {0, 0}))
        << "round " << round;
  }
}

TEST(RouteView, HealthFindings) {
  struct Case {
    const char* name;
    std::vector<link> records;
    std::vector<std::vector<std::size_t>> loops;
    std::vector<std::size_t> fedTwice;
    // Indexes of feeds, not of systems: in the silent feed case, 1 is the feed from 1/3, seen on
    // day 92 and so 8 days old. The feed seen on day 93 is exactly 7 days old and does not count
    // yet.
    std::vector<std::size_t> silent;
    bool quiet;
  };
  // Systems are numbered by first appearance: 0 is this node (1/1).
  const std::vector<Case> cases = {
      {"healthy", {hop(1, 1, 1, 2, 99), hop(1, 2, 1, 3, 100)}, {}, {}, {}, false},
      {"own mail comes back", {hop(1, 1, 1, 2), hop(1, 2, 1, 1)}, {{0, 1, 0}}, {}, {}, false},
      {"two loops through one system",
       {hop(1, 1, 1, 2), hop(1, 2, 1, 1), hop(1, 2, 1, 3), hop(1, 3, 1, 2)},
       {{0, 1, 0}, {1, 2, 1}},
       {1},
       {},
       false},
      {"fed by two links", {hop(1, 1, 1, 2), hop(1, 1, 1, 3), hop(1, 1, 1, 2)}, {}, {0}, {}, false},
      {"silent feed, area still alive",
       {hop(1, 1, 1, 2, 100), hop(1, 1, 1, 3, 92), hop(1, 3, 1, 4, 93)},
       {},
       {0},
       {1},
       false},
      {"quiet area", {hop(1, 1, 1, 2, 90), hop(1, 2, 1, 3, 92)}, {}, {}, {0, 1}, true},
      {"seven days is not yet silent", {hop(1, 1, 1, 2, 93)}, {}, {}, {}, false},
  };
  for (const Case& c : cases) {
    const RouteView view = buildRouteView(c.records, {1, 1}, 100, 7);
    EXPECT_EQ(view.loops, c.loops) << c.name;
    EXPECT_FALSE(view.loopsCut) << c.name;
    EXPECT_EQ(view.fedTwice, c.fedTwice) << c.name;
    EXPECT_EQ(view.silentFeeds, c.silent) << c.name;
    EXPECT_EQ(view.quiet, c.quiet) << c.name;
  }
}

TEST(RouteView, SilentDaysSetting) {
  const std::vector<link> records = {hop(1, 1, 1, 2, 98)};
  // The only hop is 2 days old: past a limit of 1, but not past a limit of 2.
  EXPECT_TRUE(buildRouteView(records, {1, 1}, 100, 1).quiet);
  EXPECT_FALSE(buildRouteView(records, {1, 1}, 100, 2).quiet);
}

// Every pair of 40 systems linked both ways holds more simple cycles than can
// ever be listed; the search stops at its bounds and says so, while every
// feed is still known to lie on a loop.
TEST(RouteView, CompleteGraphLoopsAreBounded) {
  std::vector<link> records;
  for (int32_t a = 1; a <= 40; ++a)
    for (int32_t b = 1; b <= 40; ++b)
      if (a != b) records.push_back(hop(1, a, 1, b));
  const RouteView view = buildRouteView(records, {1, 1}, 100, 7);
  EXPECT_TRUE(view.loopsCut);
  EXPECT_EQ(view.loops.size(), kMaxListedLoops);
  for (const RouteView::Feed& feed : view.feeds) EXPECT_TRUE(feed.onLoop);
  for (const auto& loop : view.loops) {
    ASSERT_GE(loop.size(), 3u);
    EXPECT_EQ(loop.front(), loop.back());
  }
}

// A long chain with one feed back to its start: one loop through every system,
// found without recursion.
TEST(RouteView, LongLoopIsFoundWhole) {
  std::vector<link> records;
  const int32_t length = 20000;
  for (int32_t i = 1; i < length; ++i) records.push_back(hop(1, i, 1, i + 1));
  records.push_back(hop(1, length, 1, 1));
  const RouteView view = buildRouteView(records, {1, 1}, 100, 7);
  ASSERT_EQ(view.loops.size(), 1u);
  // The 20000 systems and the closing repeat of 1/1 make 20001 entries. The tree has as many
  // places, because 1/1 stands again at its far end.
  EXPECT_EQ(view.loops[0].size(), static_cast<std::size_t>(length) + 1);
  EXPECT_EQ(view.tree.size(), static_cast<std::size_t>(length) + 1);
}

// The network: 5020/2 feeds this node 5020/1, 5030/7 feeds 5020/2,
// and this node's own mail went 5020/1 -> 5020/2 -> 5030/7 -> 5020/1.
TEST(RouteView, RecordedLoopsExplainTheCyclesTheyMake) {
  const std::vector<link> records{
      hop(5020, 1, 5020, 2), hop(5020, 2, 5030, 7), hop(5020, 2, 5020, 1), hop(5030, 7, 5020, 2),
      hop(5020, 1, 5030, 7), hop(7, 1, 7, 2),       hop(7, 2, 7, 1),       hop(5020, 1, 7, 1)};
  Event recorded;
  recorded.kind = EventKind::kLoop;
  recorded.day = 99;
  recorded.count = 2;
  recorded.path = {{5020, 1}, {5020, 2}, {5030, 7}, {5020, 1}};
  Event again = recorded;
  again.day = 100;
  Event aged = recorded;  // a hop of it is no record any more
  aged.path = {{5020, 1}, {9, 9}, {5020, 1}};
  RouteView view = buildRouteView(records, {5020, 1}, 100, 7);
  // Counted before addRecordedLoops, which takes cycles out of view.loops. The hops make four:
  // 5020/1 with 5020/2, 5020/2 with 5030/7, all three of these in a ring, and 7/1 with 7/2.
  const std::size_t cycles = view.loops.size();
  addRecordedLoops(view, {recorded, again, aged});
  ASSERT_EQ(view.recordedLoops.size(), 1u);
  // The two events with the same path become one loop with 2 + 2 messages and the later day. The
  // aged path adds nothing, as no record holds its hops through 9/9.
  EXPECT_EQ(view.recordedLoops[0].messages, 4u);
  EXPECT_EQ(view.recordedLoops[0].last, 100u);
  // Only the cycle 7/1 <-> 7/2 shares no hop with the loop.
  ASSERT_EQ(view.loops.size(), 1u);
  EXPECT_LT(view.loops.size(), cycles);
  EXPECT_EQ(view.systems[view.loops[0][0]], (NodeAddress{7, 1}));
  for (const RouteView::Feed& feed : view.feeds) {
    const NodeAddress from = view.systems[feed.from];
    const NodeAddress to = view.systems[feed.to];
    const bool onRecorded = (from == NodeAddress{5020, 1} && to == NodeAddress{5020, 2}) ||
                            (from == NodeAddress{5020, 2} && to == NodeAddress{5030, 7}) ||
                            (from == NodeAddress{5030, 7} && to == NodeAddress{5020, 1});
    EXPECT_EQ(feed.recorded, onRecorded) << from.net << "/" << from.node;
  }
  // The normal feed 5020/2 -> 5020/1 is on a graph cycle but on no loop.
  EXPECT_FALSE(view.healthy());
}

}  // namespace
}  // namespace linktrail

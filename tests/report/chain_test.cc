/*
 * Checks that buildChain moves links out of a work list into a tree of Chain nodes, sorts children
 * by address and leaves unreachable links in place. Trees and leftover lists become short strings
 * through the two shape functions, so a failed comparison prints the whole result. Hand-made link
 * sets fix the rules for loops, shared systems and duplicates; random sets are then held against
 * scanBuild, a slow second implementation. The last tests cover copying, and a route so deep that
 * it is walked with a loop instead of shape.
 */
#include "report/chain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace linktrail {
namespace {

// The first address is the parent, the second the child: hop(1, 1, 2, 2) hangs 2/2 under 1/1.
link hop(int32_t toNet, int32_t toNode, int32_t fromNet, int32_t fromNode, uint32_t seen = 0) {
  return link{toNet, toNode, fromNet, fromNode, seen};
}

// "net/node(child child ...)", the whole tree on one line.
std::string shape(const Chain& chain) {
  std::string text = std::to_string(chain.net) + "/" + std::to_string(chain.node);
  if (chain.children.empty()) return text;
  text += "(";
  for (std::size_t i = 0; i < chain.children.size(); ++i) {
    if (i != 0) text += ' ';
    text += shape(chain.children[i]);
  }
  text += ')';
  return text;
}

std::string shape(const std::vector<link>& links) {
  std::string text;
  for (const link& l : links) {
    // Four numbers of at most 11 characters, four separators and the end zero need 49 bytes.
    char one[64];
    std::snprintf(one, sizeof one, "%d/%d<%d/%d ", l.toNet, l.toNode, l.fromNet, l.fromNode);
    text += one;
  }
  return text;
}

// Takes the work list by reference, so that the caller can compare what buildChain left in it.
std::string built(int32_t net, int32_t node, std::vector<link>& work) {
  Chain root(net, node);
  buildChain(root, work);
  return shape(root);
}

// Root 1/1; A = 2/2, B = 3/3, C = 4/4, D = 5/5.
struct Case {
  const char* name;
  std::vector<link> links;
  const char* tree;
  const char* left;  // links not used, in their order
};

TEST(BuildChain, LinkSets) {
  // In the shared-system cases 2/2 is built completely before 3/3: it takes 4/4, which takes the
  // link to 5/5. When 3/3 gets its own 4/4, that link is gone, so the second 4/4 is a leaf.
  const std::vector<Case> cases = {
      {"no link reaches the root", {hop(2, 2, 3, 3), hop(3, 3, 2, 2)}, "1/1", "2/2<3/3 3/3<2/2 "},
      {"empty work list", {}, "1/1", ""},
      {"loop ends with a leaf",
       {hop(1, 1, 2, 2), hop(2, 2, 3, 3), hop(3, 3, 2, 2)},
       "1/1(2/2(3/3(2/2)))",
       ""},
      {"shared system carries its children under the first occurrence",
       {hop(1, 1, 2, 2), hop(1, 1, 3, 3), hop(2, 2, 4, 4), hop(3, 3, 4, 4), hop(4, 4, 5, 5)},
       "1/1(2/2(4/4(5/5)) 3/3(4/4))",
       ""},
      {"shared system, links stored in another order",
       {hop(4, 4, 5, 5), hop(3, 3, 4, 4), hop(2, 2, 4, 4), hop(1, 1, 3, 3), hop(1, 1, 2, 2)},
       "1/1(2/2(4/4(5/5)) 3/3(4/4))",
       ""},
      {"children sort by signed net, then node",
       {hop(1, 1, 2, 5), hop(1, 1, 1, 10), hop(1, 1, 2, 3), hop(1, 1, -1, 7), hop(1, 1, 0, 9),
        hop(1, 1, 2, -3), hop(1, 1, -2147483647 - 1, 0)},
       "1/1(-2147483648/0 -1/7 0/9 1/10 2/-3 2/3 2/5)",
       ""},
      {"duplicate links: the first copy gets the children",
       {hop(1, 1, 2, 2), hop(1, 1, 2, 2), hop(2, 2, 3, 3)},
       "1/1(2/2(3/3) 2/2)",
       ""},
      {"unreachable links stay in order",
       {hop(7, 7, 8, 8), hop(1, 1, 2, 2), hop(9, 9, 6, 6), hop(2, 2, 3, 3), hop(7, 7, 5, 5)},
       "1/1(2/2(3/3))",
       "7/7<8/8 9/9<6/6 7/7<5/5 "},
      {"a system passing mail to itself (damaged base)",
       {hop(1, 1, 1, 1), hop(1, 1, 2, 2)},
       "1/1(1/1 2/2)",
       ""},
      {"last seen plays no part",
       {hop(1, 1, 3, 3, 99), hop(1, 1, 2, 2, 1), hop(3, 3, 2, 2, 5)},
       "1/1(2/2 3/3(2/2))",
       ""},
      {"a system met twice at different depths",
       {hop(1, 1, 3, 3), hop(1, 1, 2, 2), hop(2, 2, 3, 3), hop(3, 3, 4, 4)},
       "1/1(2/2(3/3(4/4)) 3/3)",
       ""},
  };
  for (const Case& c : cases) {
    std::vector<link> work = c.links;
    EXPECT_EQ(built(1, 1, work), c.tree) << c.name;
    EXPECT_EQ(shape(work), c.left) << c.name;
  }
}

TEST(BuildChain, EveryLinkIsUsedOnceAndTheRestStays) {
  // The root's feeders feed each other and the root again: the subtree of the
  // first 2/2 takes every link, the 3/3 beside it is a leaf.
  std::vector<link> work = {hop(1, 1, 2, 2), hop(2, 2, 3, 3), hop(3, 3, 2, 2),
                            hop(2, 2, 1, 1), hop(1, 1, 3, 3), hop(5, 5, 6, 6)};
  // The root takes its own links before descending, so the 1/1 under 2/2 finds none left; the same
  // holds for the inner 2/2, which ends the loop.
  EXPECT_EQ(built(1, 1, work), "1/1(2/2(1/1 3/3(2/2)) 3/3)");
  EXPECT_EQ(shape(work), "5/5<6/6 ");
}

// The build as a scan of the remaining work list for every system, recursing
// into each child in turn: the straightforward reading of the tree's rules.
void scanBuild(Chain& chain, std::vector<link>& work) {
  std::vector<std::size_t> taken;
  // Takes all links of this system before a child is built. A call that finds children shortens
  // the list, so loops come to an end.
  for (std::size_t i = 0; i < work.size(); ++i) {
    if (work[i].toNet == chain.net && work[i].toNode == chain.node) {
      taken.push_back(i);
      chain.children.emplace_back(work[i].fromNet, work[i].fromNode);
    }
  }
  // Erased from the back, because removing index 0 first would shift index 2 to 1.
  for (auto i = taken.rbegin(); i != taken.rend(); ++i)
    work.erase(work.begin() + static_cast<std::ptrdiff_t>(*i));
  // Sorting must come before the recursion: the child visited first gets the links that an equal
  // address further on would also claim.
  std::sort(chain.children.begin(), chain.children.end(), [](const Chain& a, const Chain& b) {
    return a.net != b.net ? a.net < b.net : a.node < b.node;
  });
  for (Chain& child : chain.children) scanBuild(child, work);
}

TEST(BuildChain, SameTreeAsScanningTheWorkListOnRandomBases) {
  std::mt19937 random(20261222);
  std::uniform_int_distribution<int> count(0, 40);
  // Just 25 addresses for up to 40 links, so loops, duplicates and self-links turn up often; the
  // root 0/0 is among them.
  std::uniform_int_distribution<int32_t> part(-2, 2);
  for (int round = 0; round < 400; ++round) {
    std::vector<link> links(static_cast<std::size_t>(count(random)));
    for (link& l : links) l = hop(part(random), part(random), part(random), part(random));
    std::vector<link> fast = links;
    std::vector<link> scanned = links;
    Chain expected(0, 0);
    scanBuild(expected, scanned);
    ASSERT_EQ(built(0, 0, fast), shape(expected)) << "round " << round;
    ASSERT_EQ(shape(fast), shape(scanned)) << "round " << round;
  }
}

TEST(Chain, CopyIsDeep) {
  std::vector<link> work = {hop(1, 1, 2, 2), hop(2, 2, 3, 3)};
  Chain root(1, 1);
  buildChain(root, work);
  Chain copy = root;
  copy.children[0].children[0].node = 9;
  copy.children[0].children.emplace_back(4, 4);
  EXPECT_EQ(shape(root), "1/1(2/2(3/3))");
  EXPECT_EQ(shape(copy), "1/1(2/2(3/9 4/4))");
  copy = root;
  EXPECT_EQ(shape(copy), "1/1(2/2(3/3))");
  // The source sits inside the children being replaced, so it must be copied before they are
  // released.
  copy = copy.children[0];  // a part of itself
  EXPECT_EQ(shape(copy), "2/2(3/3)");
  const Chain empty;
  EXPECT_EQ(shape(empty), "0/0");
}

// A base of one route 100000 hops long: building, copying and destroying the
// tree must not recurse once per level.
TEST(Chain, DegenerateRouteOfOneHundredThousandHops) {
  constexpr int32_t kHops = 100000;
  std::vector<link> work;
  for (int32_t i = kHops; i >= 1; --i) work.push_back(hop(1, i - 1, 1, i));
  Chain root(1, 0);
  buildChain(root, work);
  EXPECT_TRUE(work.empty());
  Chain copy = root;
  int32_t depth = 0;
  for (const Chain* c = &copy; c != nullptr; c = c->children.empty() ? nullptr : &c->children[0]) {
    // Link i hangs node i under node i - 1, so the node number equals the depth.
    ASSERT_EQ(c->node, depth);
    ASSERT_LE(c->children.size(), 1u);
    ++depth;
  }
  EXPECT_EQ(depth, kHops + 1);
}

}  // namespace
}  // namespace linktrail

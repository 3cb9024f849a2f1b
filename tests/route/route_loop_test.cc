// The loop of a message's own route.
#include "route/route_loop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace linktrail {
namespace {

std::string text(const std::vector<NodeAddress>& loop) {
  std::string out;
  for (const NodeAddress& a : loop) {
    if (!out.empty()) out += ' ';
    out += std::to_string(a.net);
    out += '/';
    out += std::to_string(a.node);
  }
  return out;
}

TEST(RouteLoop, FirstSystemMetTwice) {
  const struct {
    const char* path;
    const char* loop;  // empty: none
  } cases[] = {
      // This node's own mail came back from 5030/7 via 5020/2.
      {"5020/1 5020/2 5030/7 ", "5020/1 5020/2 5030/7 5020/1"},
      // The normal feed: no loop.
      {"5030/7 5020/2 ", ""},
      // Net compression: "1" after 5030/7 is 5030/1, not this node.
      {"5020/2 5030/7 1 ", ""},
      {"5020/2 5030/7 2 5020/2 ", "5020/2 5030/7 5030/2 5020/2"},
      // A system written twice in a row is one appearance.
      {"5020/2 5020/2 5030/7 ", ""},
      // A route that ends at a token naming no system reaches no one.
      {"5020/1 5020/2 2:5030/7 ", ""},
      {"5020/1 5020/2 70000 ", ""},
      {"", ""},
      {"7 5020/2 ", ""},
      // The first repeat wins.
      {"1/1 1/2 1/1 1/2 1/1 ", "1/1 1/2 1/1"},
  };
  LoopFinder finder;
  for (const auto& c : cases) {
    std::vector<NodeAddress> loop;
    const std::string path = c.path;
    const bool found = finder.find(path.data(), path.size(), {5020, 1}, &loop);
    EXPECT_EQ(found, *c.loop != '\0') << c.path;
    if (found) {
      EXPECT_EQ(text(loop), c.loop) << c.path;
    }
  }
}

TEST(RouteLoop, AFullRouteOfDistinctSystemsAndOfRepeats) {
  LoopFinder finder;
  std::string distinct;
  for (int i = 0; i < 1500; ++i) distinct += "1/" + std::to_string(i) + " ";
  std::vector<NodeAddress> loop;
  EXPECT_FALSE(finder.find(distinct.data(), distinct.size(), {2, 1}, &loop));
  // Own mail that went round the whole route.
  const std::string home = "2/1 " + distinct;
  ASSERT_TRUE(finder.find(home.data(), home.size(), {2, 1}, &loop));
  EXPECT_EQ(loop.size(), 1502u);
  // The table of one route leaves nothing behind for the next.
  EXPECT_FALSE(finder.find(distinct.data(), distinct.size(), {2, 1}, &loop));
}

}  // namespace
}  // namespace linktrail

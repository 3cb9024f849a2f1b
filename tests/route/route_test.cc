// Route extraction: message texts (from the CR ending the AREA line) to the
// records they leave in their area.
#include "route/route.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "route/route_for_test.h"

namespace linktrail {
namespace {

using test::addRoute;

constexpr uint32_t kDay = 2461000;

struct Hop {
  int32_t toNet, toNode, fromNet, fromNode;
  friend bool operator==(const Hop&, const Hop&) = default;
};

std::ostream& operator<<(std::ostream& out, const Hop& h) {
  return out << h.fromNet << "/" << h.fromNode << "->" << h.toNet << "/" << h.toNode;
}

std::vector<Hop> hopsOf(const Area& area) {
  std::vector<Hop> hops;
  for (const link& r : area.records) hops.push_back({r.toNet, r.toNode, r.fromNet, r.fromNode});
  return hops;
}

RunState freshRun() {
  RunState run;
  run.runDay = kDay;
  run.Address = {200, 7};
  return run;
}

// Joins pieces with append (GCC 12 warns falsely on literal + string).
std::string join(std::initializer_list<std::string_view> pieces) {
  std::string joined;
  for (std::string_view piece : pieces) joined.append(piece);
  return joined;
}

constexpr std::string_view P = "\x01PATH: ";

struct RouteCase {
  const char* what;
  std::string text;
  std::vector<Hop> hops;
};

TEST(AddRoute, MessageTextsToRecords) {
  const std::vector<RouteCase> cases = {
      {"worked example",
       join({"\rHello\rSEEN-BY: 100/1 200/5\r", P, "100/1 2\r", P, "200/5\r"}),
       {{100, 2, 100, 1}, {200, 5, 100, 2}, {200, 7, 200, 5}}},
      {"last PATH address is the own one: no self-hop",
       join({"\rSEEN-BY: 1/1\r", P, "100/1 200/7\r"}),
       {{200, 7, 100, 1}}},
      {"PATH before the last SEEN-BY is not used",
       join({"\r", P, "300/3\rSEEN-BY: 1/1\r", P, "100/1\r"}),
       {{200, 7, 100, 1}}},
      {"the anchor is the last SEEN-BY, also one inside a line",
       join({"\rSEEN-BY: 1/1\r", P, "100/1\rquoted SEEN-BY: 2/2\r"}),
       {}},
      {"without SEEN-BY every line-starting PATH is used",
       join({"\r", P, "100/1\rbody\r", P, "100/2\r"}),
       {{100, 2, 100, 1}, {200, 7, 100, 2}}},
      {"several PATH lines join into one route",
       join({"\rSEEN-BY: 1/1\r", P, "100/1 2\r", P, "100/3 300/4\r", P, "5\r"}),
       {{100, 2, 100, 1}, {100, 3, 100, 2}, {300, 4, 100, 3}, {300, 5, 300, 4}, {200, 7, 300, 5}}},
      {"a kludge inside a line gives no value",
       join({"\rSEEN-BY: 1/1\rquote ", P, "300/3\r", P, "100/1\r"}),
       {{200, 7, 100, 1}}},
      {"LF before the kludge also starts a line",
       join({"\rSEEN-BY: 1/1\n", P, "100/1\n"}),
       {{200, 7, 100, 1}}},
      {"PATH: without ^A is text", "\rSEEN-BY: 1/1\rPATH: 100/1\r", {}},
      {"blanks after the colon are skipped",
       join({"\rSEEN-BY: 1/1\r", P, "    100/1 2\r"}),
       {{100, 2, 100, 1}, {200, 7, 100, 2}}},
      {"tabs and runs of blanks separate tokens",
       join({"\rSEEN-BY: 1/1\r", P, "100/1\t 2  \t300/3\r"}),
       {{100, 2, 100, 1}, {300, 3, 100, 2}, {200, 7, 300, 3}}},
      {"bare numbers are nodes of the previous net",
       join({"\rSEEN-BY: 1/1\r", P, "100/1 2 3\r"}),
       {{100, 2, 100, 1}, {100, 3, 100, 2}, {200, 7, 100, 3}}},
      {"a bare token without a number is node 0",
       join({"\rSEEN-BY: 1/1\r", P, "100/1 x\r"}),
       {{100, 0, 100, 1}, {200, 7, 100, 0}}},
      {"no self-hops, but a repeated address not in a row records both hops",
       join({"\rSEEN-BY: 1/1\r", P, "100/1 100/1 2 1\r"}),
       {{100, 2, 100, 1}, {100, 1, 100, 2}, {200, 7, 100, 1}}},
      {"a hop seen twice in one message is one record",
       join({"\rSEEN-BY: 1/1\r", P, "100/1 2 1 2\r"}),
       {{100, 2, 100, 1}, {100, 1, 100, 2}, {200, 7, 100, 2}}},
      {"point suffixes are dropped",
       join({"\rSEEN-BY: 1/1\r", P, "100/1.5 200/5.1\r"}),
       {{200, 5, 100, 1}, {200, 7, 200, 5}}},
      {"a zone-qualified first token gives no route",
       join({"\rSEEN-BY: 1/1\r", P, "2:100/1 2\r"}),
       {}},
      {"a bare first token gives no route", join({"\rSEEN-BY: 1/1\r", P, "5 100/1\r"}), {}},
      {"a later address that does not read as net/node ends the hops",
       join({"\rSEEN-BY: 1/1\r", P, "100/1 2 2:300/3 4\r"}),
       {{100, 2, 100, 1}}},
      {"a later net/ without a node ends the hops",
       join({"\rSEEN-BY: 1/1\r", P, "100/1 300/ 4\r"}),
       {}},
      {"numbers up to 65535 are systems, larger ones end the route",
       join({"\rSEEN-BY: 1/1\r", P, "100/1 65535 65536 3\r"}),
       {{100, 65535, 100, 1}}},
      {"in every spelling, also one that would saturate",
       join({"\rSEEN-BY: 1/1\r", P, "100/1 2 99999999999/0123 4\r"}),
       {{100, 2, 100, 1}}},
      {"a first address past 65535 gives no route",
       join({"\rSEEN-BY: 1/1\r", P, "70000/70000 1\r"}),
       {}},
      {"signs and leading zeros",
       join({"\rSEEN-BY: 1/1\r", P, "100/1 +100/+5 007 -0/-0\r"}),
       {{100, 5, 100, 1}, {100, 7, 100, 5}, {0, 0, 100, 7}, {200, 7, 0, 0}}},
      {"negative numbers end the route",
       join({"\rSEEN-BY: 1/1\r", P, "100/1 2 5020/-5 3\r"}),
       {{100, 2, 100, 1}}},
      {"a negative bare node too",
       join({"\rSEEN-BY: 1/1\r", P, "100/1 2 -5 3\r"}),
       {{100, 2, 100, 1}}},
      {"a negative first address gives no route", join({"\rSEEN-BY: 1/1\r", P, "-1/-2\r"}), {}},
      {"no PATH: only the own address, no hop", "\rHello\rSEEN-BY: 1/1\r", {}},
      {"empty text", "", {}},
      {"a kludge at the very end without a value", join({"\rSEEN-BY: 1/1\r", P}), {}},
      {"a value ends at LF", join({"\rSEEN-BY: 1/1\r", P, "100/1\n2\r"}), {{200, 7, 100, 1}}},
  };
  for (const RouteCase& c : cases) {
    RunState run = freshRun();
    Area area;
    addRoute(run, area, c.text.c_str());
    EXPECT_EQ(hopsOf(area), c.hops) << c.what;
    EXPECT_EQ(area.changed, !c.hops.empty()) << c.what;
    for (const link& r : area.records) EXPECT_EQ(r.lastSeen, kDay) << c.what;
  }
}

TEST(AddRoute, OwnAddressTakesZeroPartsFromTheAddressSetting) {
  struct Case {
    NodeAddress setting;
    int32_t ownNet, ownNode;
    Hop last;
  };
  const std::vector<Case> cases = {
      {{200, 7}, 0, 0, {200, 7, 100, 1}},
      {{200, 7}, 300, 0, {300, 7, 100, 1}},
      {{200, 7}, 0, 9, {200, 9, 100, 1}},
      {{200, 7}, 300, 9, {300, 9, 100, 1}},
      {{0, 0}, 0, 0, {0, 0, 100, 1}},
      {{-2147483647 - 1, 2147483647}, 0, 0, {-2147483647 - 1, 2147483647, 100, 1}},
      {{200, 7}, -45, -6, {-45, -6, 100, 1}},
  };
  for (const Case& c : cases) {
    RunState run = freshRun();
    run.Address = c.setting;
    Area area;
    area.ownNet = c.ownNet;
    area.ownNode = c.ownNode;
    addRoute(run, area, (join({"\rSEEN-BY: 1/1\r", P, "100/1\r"})).c_str());
    EXPECT_EQ(hopsOf(area), std::vector<Hop>{c.last}) << c.ownNet << "/" << c.ownNode;
  }
}

// Lines of exactly 100 route characters each (value and its blank): the
// 36th brings the route text to 3600 and later kludges are not read.
std::string longRoute(int lines) {
  std::string text = "\rSEEN-BY: 1/1\r";
  for (int i = 0; i < lines; ++i) {
    std::string value = std::string("1000/").append(std::to_string(10 + i));
    while (value.size() < 99) value += " 1";
    text += join({P, value, "\r"});
  }
  return text;
}

TEST(AddRoute, PathThatFillsTheRouteTextIsRecorded) {
  // 36 lines of 100 characters: 3600, the last one read whole.
  RunState run = freshRun();
  Area area;
  addRoute(run, area, longRoute(36).c_str());
  const std::vector<Hop> hops = hopsOf(area);
  ASSERT_FALSE(hops.empty());
  EXPECT_EQ(hops.back(), (Hop{200, 7, 1000, 1}));
  EXPECT_NE(std::find(hops.begin(), hops.end(), Hop{1000, 45, 1000, 1}), hops.end());  // line 36
}

TEST(AddRoute, PathPastTheRouteTextAddsNothing) {
  // The systems left out would be the ones next to this node: recording what
  // fits would make the last of them look like this node's neighbour.
  RunState run = freshRun();
  Area area;
  addRoute(run, area, longRoute(38).c_str());  // line 37 is past 3600 characters
  EXPECT_EQ(hopsOf(area), std::vector<Hop>{});
  EXPECT_FALSE(area.changed);
  // Lines past the limit are not compared or kept: the tail is the one of line 36.
  EXPECT_EQ(std::string(run.lastPathTail.data()).substr(0, 14), join({P, "1000/45"}));

  std::string value = "100/10";  // one value of 4070 characters and more
  for (int node = 1000; node < 2000; ++node) value.append(" ").append(std::to_string(node));
  addRoute(run, area, (join({"\rSEEN-BY: 1/1\r", P, value, "\r"})).c_str());
  EXPECT_EQ(hopsOf(area), std::vector<Hop>{});

  // A kludge inside a line past the limit is no PATH line: the route stands.
  addRoute(run, area, join({longRoute(36), "text ", P, "1/1\r"}).c_str());
  EXPECT_FALSE(hopsOf(area).empty());
}

TEST(AddRoute, TheOwnAddressIsTakenAsConfigured) {
  RunState run = freshRun();
  Area area;
  area.ownNet = 70000;  // no system, but this node's own word for itself
  addRoute(run, area, join({"\rSEEN-BY: 1/1\r", P, "100/1\r"}).c_str());
  EXPECT_EQ(hopsOf(area), (std::vector<Hop>{{70000, 7, 100, 1}}));
}

TEST(AddRoute, RepeatedTailIsDroppedOnlyInTheSameArea) {
  const std::string message = join({"\rSEEN-BY: 1/1\r", P, "100/1 2\r"});
  RunState run = freshRun();
  Area a, b;
  addRoute(run, a, message.c_str());
  ASSERT_EQ(hopsOf(a).size(), 2u);

  // The same message again, on a later day: the records stay untouched.
  a.changed = false;
  run.runDay = kDay + 1;
  addRoute(run, a, message.c_str());
  EXPECT_FALSE(a.changed);
  EXPECT_EQ(a.records[0].lastSeen, kDay);

  // Another area with the same tail gets its route.
  addRoute(run, b, message.c_str());
  EXPECT_EQ(hopsOf(b), hopsOf(a));
  EXPECT_EQ(b.records[0].lastSeen, kDay + 1);

  // Back in the first area: the tail was left by b, so a counts again.
  addRoute(run, a, message.c_str());
  EXPECT_TRUE(a.changed);
  EXPECT_EQ(a.records[0].lastSeen, kDay + 1);
}

TEST(AddRoute, KludgeInsideALineIsComparedAndKept) {
  RunState run = freshRun();
  Area area;
  addRoute(run, area, (join({"\rSEEN-BY: 1/1\rsee ", P, "9/9\r"})).c_str());
  EXPECT_STREQ(run.lastPathTail.data(), (join({P, "9/9\r"})).c_str());
  EXPECT_TRUE(area.records.empty());
  // A message whose first kludge has that tail is taken for a repeat.
  addRoute(run, area, (join({"\r", P, "9/9\r"})).c_str());
  EXPECT_TRUE(area.records.empty());
}

TEST(AddRoute, TailLongerThan4095IsNeverADuplicate) {
  const std::string message = join({"\rSEEN-BY: 1/1\r", P, "100/1\r", std::string(5000, 'x')});
  RunState run = freshRun();
  Area area;
  addRoute(run, area, message.c_str());
  EXPECT_EQ(std::string(run.lastPathTail.data()).size(), 4095u);
  area.changed = false;
  run.runDay = kDay + 1;
  addRoute(run, area, message.c_str());
  EXPECT_TRUE(area.changed);
  EXPECT_EQ(area.records[0].lastSeen, kDay + 1);
}

TEST(AddRoute, MessageWithoutKludgeLeavesTheTail) {
  RunState run = freshRun();
  Area area;
  addRoute(run, area, (join({"\rSEEN-BY: 1/1\r", P, "100/1\r"})).c_str());
  const std::string tail = run.lastPathTail.data();
  addRoute(run, area, "\rSEEN-BY: 1/1\rno path here\r");
  EXPECT_EQ(run.lastPathTail.data(), tail);
}

// A route an area recorded today is passed over when it comes again; that must
// never differ from reading it and looking every hop up. The same messages,
// drawn from a few dozen routes, and the same changes from outside (a save, a
// reload of older records, a purge, the next day) go to areas that remember
// what they recorded and to areas that forget it before every message.
TEST(AddRoute, RoutesSeenAgainAgreeWithLookingEveryHopUp) {
  uint64_t state = 0x9E3779B97F4A7C15ull;
  auto below = [&state](uint32_t n) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<uint32_t>(state % n);
  };
  std::vector<std::string> texts;
  for (int i = 0; i < 40; ++i) {
    std::string text = below(2) != 0 ? "\rSEEN-BY: 1/1\r" : "\r";
    for (uint32_t line = below(3) + 1; line > 0; --line) {
      text += P;
      for (uint32_t hop = below(6) + 1; hop > 0; --hop) {
        text += std::to_string(below(3) + 1) + '/' + std::to_string(below(8) + 1);
        if (below(2) != 0) text += ' ' + std::to_string(below(8) + 1);  // net compressed
        text += ' ';
      }
      text += '\r';
    }
    texts.push_back(text);
  }
  RunState remembering = freshRun();
  RunState forgetting = freshRun();
  Area marked[3];
  Area plain[3];
  for (int step = 0; step < 4000; ++step) {
    const uint32_t k = below(3);
    switch (below(40)) {
      case 0:  // a save
        marked[k].changed = plain[k].changed = false;
        break;
      case 1:  // a reload of the records as they were a day before, in a new array
        for (Area* area : {&marked[k], &plain[k]}) {
          std::vector<link> older = area->records;
          for (link& r : older) r.lastSeen = remembering.runDay - 1;
          area->records = std::move(older);
        }
        break;
      case 2:  // a purge of the older half
        for (Area* area : {&marked[k], &plain[k]})
          area->records.erase(
              area->records.begin(),
              area->records.begin() + static_cast<std::ptrdiff_t>(area->records.size() / 2));
        break;
      case 3:  // the next day
        ++remembering.runDay;
        ++forgetting.runDay;
        break;
      default: {
        const std::string& text = texts[below(static_cast<uint32_t>(texts.size()))];
        addRoute(remembering, marked[k], text.c_str());
        plain[k].hopIndex.clear();
        addRoute(forgetting, plain[k], text.c_str());
      }
    }
    ASSERT_EQ(hopsOf(marked[k]), hopsOf(plain[k])) << "step " << step;
    for (std::size_t i = 0; i < plain[k].records.size(); ++i)
      ASSERT_EQ(marked[k].records[i].lastSeen, plain[k].records[i].lastSeen) << "step " << step;
    ASSERT_EQ(marked[k].changed, plain[k].changed) << "step " << step;
  }
  EXPECT_GT(remembering.routeNumbers.size(), 30u);
}

TEST(RecordHop, RefreshesTheNewestMatchOnlyWhenTheDayDiffers) {
  Area area;
  area.records = {{2, 2, 1, 1, kDay - 5}, {2, 2, 1, 1, kDay - 5}, {3, 3, 2, 2, kDay}};
  recordHop(area, {2, 2}, {3, 3}, kDay);
  EXPECT_FALSE(area.changed);
  recordHop(area, {1, 1}, {2, 2}, kDay);
  EXPECT_TRUE(area.changed);
  EXPECT_EQ(area.records[0].lastSeen, kDay - 5);
  EXPECT_EQ(area.records[1].lastSeen, kDay);
  EXPECT_EQ(area.records.size(), 3u);
}

TEST(RecordRouteSeen, AnOlderMessageNeverMakesAHopOlder) {
  // A message base's stored messages come with the day the node received
  // them: a hop moves forward to it, never back, and a day after the run's is
  // put right.
  struct Case {
    const char* what;
    uint32_t lastSeen;  // of the one record, the hop 5020/1 -> 5020/100
    uint32_t day;       // of the message
    uint32_t expected;
    bool changed;
  };
  const Case cases[] = {
      {"older message", kDay - 3, kDay - 10, kDay - 3, false},
      {"newer message", kDay - 10, kDay - 3, kDay - 3, true},
      {"the same day", kDay - 3, kDay - 3, kDay - 3, false},
      {"a record from the future", kDay + 9, kDay - 3, kDay - 3, true},
  };
  for (const Case& c : cases) {
    Area area;
    area.records = {{5020, 100, 5020, 1, c.lastSeen}};
    RouteNumbers numbers;
    const std::string path = "5020/1 ";
    recordRouteSeen(numbers, area, {5020, 100}, path.data(), path.size(), c.day, kDay);
    ASSERT_EQ(area.records.size(), 1u) << c.what;
    EXPECT_EQ(area.records[0].lastSeen, c.expected) << c.what;
    EXPECT_EQ(area.changed, c.changed) << c.what;
  }
  // A new hop gets the message's day.
  Area area;
  RouteNumbers numbers;
  const std::string path = "5030/1 5020/1 ";
  recordRouteSeen(numbers, area, {5020, 100}, path.data(), path.size(), kDay - 7, kDay);
  EXPECT_EQ(hopsOf(area), (std::vector<Hop>{{5020, 1, 5030, 1}, {5020, 100, 5020, 1}}));
  EXPECT_EQ(area.records[0].lastSeen, kDay - 7);
}

TEST(RecordHop, ManyHopsKeepTheirOrderAndAreFoundAgain) {
  // Enough hops for the records to move in memory many times over: each is
  // kept once, in the order it came, and found again afterwards.
  Area area;
  std::vector<Hop> expected;
  for (int32_t node = 1; node <= 2000; ++node) {
    recordHop(area, {1, 0}, {1, node}, kDay - 1);
    expected.push_back({1, node, 1, 0});
  }
  area.changed = false;
  for (int32_t node = 2000; node >= 1; --node) recordHop(area, {1, 0}, {1, node}, kDay - 1);
  EXPECT_FALSE(area.changed);
  EXPECT_EQ(hopsOf(area), expected);
  recordHop(area, {1, 0}, {1, 1000}, kDay);
  EXPECT_TRUE(area.changed);
  EXPECT_EQ(area.records[999].lastSeen, kDay);
  EXPECT_EQ(area.records.size(), expected.size());
}

}  // namespace
}  // namespace linktrail

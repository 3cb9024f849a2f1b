/*
 * Compares the text drawing of a route view with exact expected output, in plain ASCII and in
 * line-drawing characters. Each test builds a view from hops with buildRouteView and passes it to
 * textView, or to healthLines for the findings alone; one test also supplies names from a
 * nodelist. The last tests use inputs large enough to reach the limits on drawn bytes and on
 * listed findings, and check that what was left out is counted correctly.
 */
#include "views/text_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "views/nodelist_for_test.h"

namespace linktrail {
namespace {

link hop(int32_t toNet, int32_t toNode, int32_t fromNet, int32_t fromNode, uint32_t seen) {
  return link{toNet, toNode, fromNet, fromNode, seen};
}

struct Case {
  const char* name;
  std::vector<link> records;
  // The number of dashes after the corner, which also sets the indent: each level moves shift + 1
  // columns to the right, so 3 gives "+---" and steps of four.
  int32_t shift;
  std::string ascii;
  std::string utf8;
};

TEST(TextView, ExactBytes) {
  const std::vector<Case> cases = {
      {"the report's example: this node fed by two links",
       {hop(2, 463, 3, 7, 100), hop(2, 100, 1, 5, 100), hop(2, 463, 2, 100, 99)},
       3,
       "Routes of FIDO/TEST:\n"
       "+---2/463 [fed twice]\n"
       "    +---2/100  1 day\n"
       "    |   +---1/5  today\n"
       "    +---3/7  today\n"
       "Health:\n"
       "  fed twice: 2/463 from 2/100 (1 day), 3/7 (today)\n",
       "Routes of FIDO/TEST:\n"
       "\u2514\u2500\u2500\u25002/463 [fed twice]\n"
       "    \u251C\u2500\u2500\u25002/100  1 day\n"
       "    \u2502   \u2514\u2500\u2500\u25001/5  today\n"
       "    \u2514\u2500\u2500\u25003/7  today\n"
       "Health:\n"
       "  fed twice: 2/463 from 2/100 (1 day), 3/7 (today)\n"},
      {"own mail comes back through a link",
       {hop(2, 463, 2, 100, 100), hop(2, 100, 2, 463, 98)},
       1,
       "Routes of FIDO/TEST:\n"
       "+-2/463\n"
       "  +-2/100  today [cycle]\n"
       "    +-2/463  2 days [cycle] [see above]\n"
       "Health:\n"
       "  cycle: 2/463 -> 2/100 -> 2/463\n",
       "Routes of FIDO/TEST:\n"
       "\u2514\u25002/463\n"
       "  \u2514\u25002/100  today [cycle]\n"
       "    \u2514\u25002/463  2 days [cycle] [see above]\n"
       "Health:\n"
       "  cycle: 2/463 -> 2/100 -> 2/463\n"},
      {"fed twice, one feed silent",
       {hop(2, 463, 2, 100, 100), hop(2, 463, 3, 7, 88), hop(3, 7, 1, 5, 100)},
       3,
       "Routes of FIDO/TEST:\n"
       "+---2/463 [fed twice]\n"
       "    +---2/100  today\n"
       "    +---3/7  12 days [silent]\n"
       "        +---1/5  today\n"
       "Health:\n"
       "  fed twice: 2/463 from 2/100 (today), 3/7 (12 days)\n"
       "  silent feed: 3/7 -> 2/463, 12 days\n",
       "Routes of FIDO/TEST:\n"
       "\u2514\u2500\u2500\u25002/463 [fed twice]\n"
       "    \u251C\u2500\u2500\u25002/100  today\n"
       "    \u2514\u2500\u2500\u25003/7  12 days [silent]\n"
       "        \u2514\u2500\u2500\u25001/5  today\n"
       "Health:\n"
       "  fed twice: 2/463 from 2/100 (today), 3/7 (12 days)\n"
       "  silent feed: 3/7 -> 2/463, 12 days\n"},
      {"quiet area, a clock set back",
       {hop(2, 463, 2, 100, 90), hop(2, 100, 1, 5, 101)},
       2,
       "Routes of FIDO/TEST:\n"
       "+--2/463\n"
       "   +--2/100  10 days [silent]\n"
       "      +--1/5  in the future\n"
       "Health:\n"
       "  silent feed: 2/100 -> 2/463, 10 days\n",
       "Routes of FIDO/TEST:\n"
       "\u2514\u2500\u25002/463\n"
       "   \u2514\u2500\u25002/100  10 days [silent]\n"
       "      \u2514\u2500\u25001/5  in the future\n"
       "Health:\n"
       "  silent feed: 2/100 -> 2/463, 10 days\n"},
      {"no feed into this node",
       {hop(5, 5, 6, 6, 80)},
       3,
       "Routes of FIDO/TEST:\n"
       "+---2/463\n"
       "Health:\n"
       "  silent feed: 6/6 -> 5/5, 20 days\n"
       "  quiet area: newest hop 20 days\n",
       "Routes of FIDO/TEST:\n"
       "\u2514\u2500\u2500\u25002/463\n"
       "Health:\n"
       "  silent feed: 6/6 -> 5/5, 20 days\n"
       "  quiet area: newest hop 20 days\n"},
  };
  for (const Case& c : cases) {
    // With day 100 as today, a hop seen on day 88 is 12 days old and silent, while one seen on day
    // 101 has age -1 and reads "in the future". That newer hop also keeps the quiet area line out
    // of its case, although the other feed is silent.
    const RouteView view = buildRouteView(c.records, {2, 463}, 100, 7);
    EXPECT_EQ(textView("FIDO/TEST", view, TextStyle{true, c.shift}, nullptr), c.ascii) << c.name;
    EXPECT_EQ(textView("FIDO/TEST", view, TextStyle{false, c.shift}, nullptr), c.utf8) << c.name;
  }
}

TEST(TextView, NamesAndHostileText) {
  Nodelist names;
  const Status read = test::readNodelistText(names,
                                             "Zone,2,Europe,Here,Z,-,300,\n"
                                             "Host,463,Net_463,Town,H,-,300,\n"
                                             ",100,<b>Bad\xE9_Name,K\xF6ln,S,-,300,\n",
                                             {{2, 463}, {463, 100}}, {2, 463});
  ASSERT_TRUE(read.ok()) << read.reason();
  const RouteView view = buildRouteView({hop(2, 463, 463, 100, 100)}, {2, 463}, 100, 7);
  // Underscores in nodelist fields come out as spaces, and a byte above 0x7F is written as four
  // ASCII characters such as \xE9. Angle brackets stay as they are in plain text. 2/463 has no
  // entry in the list, so it is drawn without a name.
  EXPECT_EQ(textView("BAD\x81<TAG>", view, TextStyle{true, 1}, &names),
            "Routes of BAD\\x81<TAG>:\n"
            "+-2/463\n"
            "  +-463/100 <b>Bad\\xE9 Name, K\\xF6ln  today\n"
            "Health: nothing found\n");
}

TEST(TextView, Ages) {
  EXPECT_EQ(ageText(0), "today");
  EXPECT_EQ(ageText(1), "1 day");
  EXPECT_EQ(ageText(12), "12 days");
  EXPECT_EQ(ageText(-1), "in the future");
}

}  // namespace
}  // namespace linktrail

namespace linktrail {
namespace {

// A chain of 4000 hops draws 4000 lines, each with the columns of all levels
// above it: some 60 MiB. The view stops at its bound and says what it left out.
TEST(TextView, HugeTreeIsCutWithANote) {
  std::vector<link> records;
  for (int32_t i = 1; i <= 4000; ++i) records.push_back(link{1, i, 1, i + 1, 100});
  const RouteView view = buildRouteView(records, {1, 1}, 100, 7);
  const std::string text = textView("DEEP", view, TextStyle{false, 3}, nullptr);
  // The deepest line alone has 4 * 4000 = 16000 columns of indent, so the margin leaves room for
  // one long line past the bound, the note and the health line.
  EXPECT_LT(text.size(), kMaxViewBytes + 20000);
  const std::size_t cut = text.find("\n[");
  ASSERT_NE(cut, std::string::npos);
  // The range stops before the newline that ends the last drawn line, while the title's newline is
  // counted. The two cancel out, so the count equals the systems drawn, out of 4001 in the chain.
  const std::size_t drawn = static_cast<std::size_t>(
      std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(cut), '\n'));
  EXPECT_EQ(text.substr(cut + 1, text.find('\n', cut + 1) - cut - 1), cutLine(4001 - drawn));
  EXPECT_EQ(cutLine(7), "[7 more systems not drawn: the view is limited to 16 MiB]");
  EXPECT_EQ(text.substr(text.size() - 22), "Health: nothing found\n");
}

TEST(TextView, LongListsOfFindingsAreCounted) {
  std::vector<link> records;
  for (int32_t i = 2; i <= 61; ++i) records.push_back(link{1, 1, 1, i, 80});
  const RouteView view = buildRouteView(records, {1, 1}, 100, 7);
  const std::vector<std::string> lines = healthLines(view);
  // One line for the system fed twice, 50 of the 60 silent feeds, one line counting the other 10,
  // and one for the quiet area. The feeders start at 1/2, so the last one listed is 1/51.
  ASSERT_EQ(lines.size(), 1 + 50 + 1 + 1u);
  EXPECT_EQ(lines[0].substr(0, 30), "fed twice: 1/1 from 1/2 (20 da");
  EXPECT_EQ(lines[1], "silent feed: 1/2 -> 1/1, 20 days");
  EXPECT_EQ(lines[50], "silent feed: 1/51 -> 1/1, 20 days");
  EXPECT_EQ(lines[51], "silent feed: 10 more not listed");
  EXPECT_EQ(lines[52], "quiet area: newest hop 20 days");
}

}  // namespace
}  // namespace linktrail

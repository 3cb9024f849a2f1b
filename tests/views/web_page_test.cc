/*
 * Checks the HTML page and the DOT graph made from route views, mostly by looking for exact
 * fragments in the finished text. Hostile area tags and nodelist names go through both outputs,
 * which need different escapes. A WebPage collects areas and changes in the order they are added,
 * and text() then gives the whole page. In the paged form text() gives only the top index,
 * indexParts() the tables, and addArea itself returns the area's own page.
 */
#include "views/web_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "views/dot_view.h"
#include "views/nodelist_for_test.h"
#include "views/text_view.h"

namespace linktrail {
namespace {

link hop(int32_t toNet, int32_t toNode, int32_t fromNet, int32_t fromNode, uint32_t seen) {
  return link{toNet, toNode, fromNet, fromNode, seen};
}

// Holds the characters HTML gives a meaning to (angle brackets, both quotes, the ampersand) and
// two bytes that are not valid UTF-8 on their own.
const char kHostileTag[] = "<SCRIPT>ALERT(\"X\")</SCRIPT>&'\x80\xFF";

Nodelist hostileNames() {
  Nodelist names;
  const Status read =
      test::readNodelistText(names,
                             "Zone,2,Z,Z,Z,-,300,\nHost,5020,N,N,N,-,300,\n"
                             ",2,<img_src=x_onerror=alert(1)>,\"Q\"&\\amp;\xC4,S,-,300,\n",
                             {{5020, 1}, {5020, 2}}, {5020, 1});
  // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile in a
  // function that returns a Nodelist.
  EXPECT_TRUE(read.ok()) << read.reason();
  return names;
}

TEST(WebPage, HostileTagsAndNamesAreEscaped) {
  const Nodelist names = hostileNames();
  const RouteView view = buildRouteView({hop(5020, 1, 5020, 2, 100)}, {5020, 1}, 100, 7);
  WebPage page("Routes of 5020/1");
  page.addArea(kHostileTag, view, &names, "area-1.svg");
  page.addEmptyArea("<B>");
  const std::string html = page.text();
  EXPECT_EQ(html.find("<SCRIPT"), std::string::npos);
  EXPECT_EQ(html.find("<img src=x"), std::string::npos);
  EXPECT_EQ(html.find("<B>"), std::string::npos);
  // The bytes 0x80 and 0xFF become the visible text \x80 and \xFF, so the page does not depend on
  // the character set of the tag.
  EXPECT_NE(html.find("&lt;SCRIPT&gt;ALERT(&quot;X&quot;)&lt;/SCRIPT&gt;&amp;&#39;\\x80\\xFF"),
            std::string::npos);
  EXPECT_NE(html.find("5020/2 &lt;img src=x onerror=alert(1)&gt;, &quot;Q&quot;&amp;\\amp;\\xC4"),
            std::string::npos);
  EXPECT_NE(html.find("<td>&lt;B&gt;</td>"), std::string::npos);
  // The cast matters where char is signed: there a raw 0xC4 would be -60, less than 0x80, and
  // would pass unnoticed.
  for (const char c : html) EXPECT_LT(static_cast<unsigned char>(c), 0x80);
  // Nothing on the page reaches out: no script, no address of another host.
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_EQ(html.find("http"), std::string::npos);
}

TEST(WebPage, ExampleAreaSection) {
  const RouteView view = buildRouteView(
      {hop(2, 463, 2, 100, 100), hop(2, 100, 2, 463, 98), hop(2, 463, 3, 7, 80)}, {2, 463}, 100, 7);
  WebPage page("Routes of 2/463");
  page.addArea("FIDO/TEST", view, nullptr, "");
  const std::string html = page.text();
  const char* expected[] = {
      "<p>1 area, 1 with findings.</p>\n",
      "<tr><td><a href=\"#area-1\">FIDO/TEST</a></td><td>3</td><td>2/100, 3/7</td><td><span "
      "class=\"mark loop\">cycle</span> <span class=\"mark twice\">fed twice</span> <span "
      "class=\"mark silent\">silent feed</span></td></tr>\n",
      "<section id=\"area-1\">\n<h2>FIDO/TEST</h2>\n<div class=\"wide\">\n<ul class=\"tree\">\n"
      "<li>2/463 <span class=\"mark twice\">fed twice</span>\n<ul>\n"
      "<li>2/100 <span class=\"age\">today</span> <span class=\"mark loop\">cycle</span>\n<ul>\n"
      "<li>2/463 <span class=\"age\">2 days</span> <span class=\"mark loop\">cycle</span> <span "
      "class=\"repeat\">(feeds above)</span></li>\n"
      "</ul></li>\n"
      "<li>3/7 <span class=\"age\">20 days</span> <span class=\"mark silent\">silent</span></li>\n"
      "</ul></li>\n</ul>\n</div>\n",
      "<li>cycle: 2/463 -&gt; 2/100 -&gt; 2/463</li>\n",
      "<li>silent feed: 3/7 -&gt; 2/463, 20 days</li>\n",
  };
  // Each fragment is searched for on its own, so their order on the page is not checked. The ages
  // follow from day 100: the hop seen on day 98 is 2 days old and the one seen on day 80 is 20.
  for (const char* part : expected) EXPECT_NE(html.find(part), std::string::npos) << part;
  // The area was added with an empty image name, so its section must hold no picture.
  EXPECT_EQ(html.find("<img"), std::string::npos);
}

TEST(WebPage, ChangesAndTheAsOfLineOnlyWhenAdded) {
  WebPage plain("Routes of 5020/1");
  EXPECT_EQ(plain.text().find("as of"), std::string::npos);
  EXPECT_EQ(plain.text().find("changes"), std::string::npos);
  WebPage page("Routes of 5020/1");
  page.addChanges("as of 2026-12-26 21:30, node 2:5020/1", "Changes of the last 7 days: 1",
                  {"2026-12-26 21:30 <B>: new area"});
  const std::string html = page.text();
  EXPECT_NE(html.find("</h1>\n<p>as of 2026-12-26 21:30, node 2:5020/1</p>\n"), std::string::npos);
  EXPECT_NE(html.find("<section id=\"changes\">\n<h2>Changes</h2>\n<p>Changes of the last 7 "
                      "days: 1</p>\n<ul>\n<li>2026-12-26 21:30 &lt;B&gt;: new area</li>\n</ul>\n"
                      "</section>\n"),
            std::string::npos)
      << html;
}

TEST(DotView, WholeGraphWithMarksAndEscapes) {
  const Nodelist names = hostileNames();
  const RouteView view = buildRouteView({hop(5020, 1, 5020, 2, 100), hop(5020, 2, 5020, 1, 99),
                                         hop(5020, 1, 5020, 3, 90), hop(7, 7, 8, 8, 100)},
                                        {5020, 1}, 100, 7);
  // An edge runs from the receiving system to its feeder, and dir=back puts the arrowhead at the
  // receiver, so s0 -> s1 shows mail going from 5020/2 to 5020/1. Systems are numbered as they
  // first appear in the hops, and 7/7 and 8/8 are drawn although no route joins them to this node.
  // In a quoted DOT string a quote or backslash needs a backslash before it, which also doubles
  // the one in \xC4; angle brackets need nothing.
  EXPECT_EQ(dotView("A\"B\\C", view, &names),
            "digraph routes {\n"
            "  graph [label=\"A\\\"B\\\\C\", labelloc=t, rankdir=TB];\n"
            "  node [shape=box, fontname=\"Helvetica\", fontsize=10];\n"
            "  edge [dir=back, fontname=\"Helvetica\", fontsize=9];\n"
            "  s0 [label=\"5020/1\\nthis node\", style=\"filled,bold\", fillcolor=\"#dde8ff\", "
            "color=\"#d07000\", penwidth=2, xlabel=\"fed twice\"];\n"
            "  s1 [label=\"5020/2 <img src=x onerror=alert(1)>, \\\"Q\\\"&\\\\amp;\\\\xC4\"];\n"
            "  s2 [label=\"5020/3\"];\n"
            "  s3 [label=\"7/7\"];\n"
            "  s4 [label=\"8/8\"];\n"
            "  s0 -> s1 [label=\"today, cycle\", color=\"#c08000\", fontcolor=\"#c08000\"];\n"
            "  s1 -> s0 [label=\"1 day, cycle\", color=\"#c08000\", fontcolor=\"#c08000\"];\n"
            "  s0 -> s2 [label=\"10 days, silent\", style=dashed, color=\"#808080\"];\n"
            "  s3 -> s4 [label=\"today\"];\n"
            "}\n");
}

// The paged form: index.html holds one line per part of the index, each
// part the table's lines of kPartAreas areas linking to the areas' own
// pages, and each area's page its section with a link back to its part.
TEST(WebPage, PagedFormSplitsTheIndexAndGivesEachAreaItsPage) {
  const RouteView healthy = buildRouteView({hop(2, 463, 2, 100, 100)}, {2, 463}, 100, 7);
  const RouteView silent = buildRouteView({hop(2, 463, 3, 7, 80)}, {2, 463}, 100, 7);
  WebPage page("Routes of 2/463", true);
  std::vector<std::string> own;
  for (int i = 1; i <= kPartAreas + 2; ++i) {
    const std::string key = "AREA" + std::to_string(i);
    if (i == 3) {
      page.addEmptyArea(key);
      // An area without records gets no page, but its empty string keeps own[i - 1] the page of
      // AREA i.
      own.emplace_back();
      continue;
    }
    own.push_back(
        page.addArea(key, i % 2 == 0 ? silent : healthy, nullptr, i == 1 ? "area-1.svg" : ""));
  }
  const std::string index = page.text();
  // The even areas from 2 to 502 use the silent view, which makes 251 with findings: 250 in the
  // first part of 500 and AREA502 in the second. The empty AREA3 counts as an area but not as a
  // finding.
  EXPECT_NE(index.find("<p>502 areas, 251 with findings.</p>\n"), std::string::npos);
  EXPECT_NE(index.find("<tr><td><a href=\"index-1.html\">AREA1</a> to AREA500</td><td>500</td>"
                       "<td>250</td></tr>\n<tr><td><a href=\"index-2.html\">AREA501</a> to "
                       "AREA502</td><td>2</td><td>1</td></tr>\n</tbody>"),
            std::string::npos)
      << index;
  EXPECT_EQ(index.find("<section"), std::string::npos);
  // AREA2 is neither the first nor the last of its part, so the top index must not name it.
  EXPECT_EQ(index.find("AREA2<"), std::string::npos);

  const std::vector<std::string> parts = page.indexParts();
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_NE(parts[0].find("<tr><td><a href=\"area-1.html\">AREA1</a></td><td>2</td>"),
            std::string::npos);
  EXPECT_NE(parts[0].find("<tr><td>AREA3</td><td>0</td><td></td><td>no records</td></tr>\n"),
            std::string::npos);
  EXPECT_EQ(parts[0].find("AREA501"), std::string::npos);
  EXPECT_NE(parts[1].find("<tr><td><a href=\"area-502.html\">AREA502</a>"), std::string::npos);
  EXPECT_NE(parts[1].find("<p><a href=\"index.html\">All areas</a></p>\n"), std::string::npos);

  EXPECT_EQ(own[2], "");
  EXPECT_NE(own[0].find("<title>AREA1 - Routes of 2/463</title>"), std::string::npos);
  EXPECT_NE(own[0].find("<section id=\"area-1\">\n<h2>AREA1</h2>\n"), std::string::npos);
  EXPECT_NE(own[0].find("<p><img src=\"area-1.svg\" alt=\"Link graph of AREA1\"></p>\n"
                        "<p><a href=\"index-1.html\">Index</a></p>\n</section>\n</body>\n"
                        "</html>\n"),
            std::string::npos);
  // own[501] is the page of AREA502, which lies in the second part. addArea returned it before
  // indexParts() was called, so the link has to come from the area's position alone.
  EXPECT_NE(own[501].find("<a href=\"index-2.html\">Index</a>"), std::string::npos);
}

}  // namespace
}  // namespace linktrail

// The views pass run by the programs: the same views from every build, the
// text views with the build's line ends, the graph and the page with LF; the
// nodelist's names, and a missing nodelist reported without stopping them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e.h"
#include "support/expected_files.h"

namespace linktrail::e2e {
namespace {

using test::base;
namespace fs = std::filesystem;

// This node 2/463 fed by 2/100 and by 3/7, silent for 12 days; 2/100's own
// mail comes back to it through 1/5.
void writeNode(const Scratch& s, const std::string& extra) {
  const uint32_t t = today();
  s.write("t.cfg", "DataDir data\nAddress 2/463\nArea fido/test 30\nArea empty.area 30\n" + extra);
  s.makeDir("data");
  s.write(
      "data/FIDO.TEST.ptb",
      base(
          {{2, 463, 3, 7, t - 12}, {2, 100, 1, 5, t}, {2, 463, 2, 100, t - 1}, {1, 5, 2, 100, t}}));
}

const char kAsciiView[] =
    "Routes of FIDO/TEST:\n"
    "+---2/463 [fed twice]\n"
    "    +---2/100 Moscow Hub, Moscow  1 day\n"
    "    |   +---1/5  today [cycle]\n"
    "    |       +---2/100 Moscow Hub, Moscow  today [cycle] [see above]\n"
    "    +---3/7  12 days [silent]\n"
    "Health:\n"
    "  cycle: 2/100 -> 1/5 -> 2/100\n"
    "  fed twice: 2/463 from 2/100 (1 day), 3/7 (12 days)\n"
    "  silent feed: 3/7 -> 2/463, 12 days\n";

const char kNewNodelist[] =
    "Zone,2,Europe,Europe,Z,-,300,\r\nHost,2,Net_2,Here,H,-,300,\r\n"
    "Hub,100,Moscow_Hub,Moscow,S,-,300,\r\n";
const char kOldNodelist[] = "Zone,2,Europe,Europe,Z,-,300,\r\nHost,2,Old,Old,H,-,300,\r\n";

TEST(Views, TextViewOnTheConsoleWithNamesFromTheNewestNodelist) {
  Scratch s;
  writeNode(s, "Nodelist nodelist/NODELIST.*\n");
  s.makeDir("nodelist");
  s.write("nodelist/NODELIST.358", kNewNodelist);
  s.write("nodelist/NODELIST.351", kOldNodelist);
  // The newest by its time, not by its name: day 358 is a week older.
  s.write("nodelist/NODELIST.004", "Zone,2,Europe,Europe,Z,-,300,\r\nHost,2,X,X,H,-,300,\r\n");
  namespace fs = std::filesystem;
  const auto now = fs::last_write_time(s.path("nodelist/NODELIST.358"));
  fs::last_write_time(s.path("nodelist/NODELIST.351"), now - std::chrono::hours(24 * 7));
  fs::last_write_time(s.path("nodelist/NODELIST.004"), now - std::chrono::hours(24 * 30));
  const RunResult r = s.run({"-n", "-a", "-s", "fido/*", "-c", "t.cfg"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, lines(kAsciiView));
  // Nothing written but what was there; the lock file where a reader needs
  // the lock.
  const std::vector<std::string> base{"FIDO.TEST.ptb"};
  EXPECT_EQ(s.list("data"), build() == "posix" ? base : besideDataLock(base));
}

// A pattern takes the issues named by their day number: the archive beside
// them is newer but passed over. The zone of the Address statement chooses
// between two listings of one system.
TEST(Views, ThePatternTakesTheNewestDayNumberAndTheAddressZone) {
  Scratch s;
  s.write("t.cfg",
          "DataDir data\nAddress 2:2/463\nArea fido/test 30\nArea empty.area 30\n"
          "Nodelist nodelist/NODELIST.*\n");
  s.makeDir("data");
  const uint32_t t = today();
  s.write(
      "data/FIDO.TEST.ptb",
      base(
          {{2, 463, 3, 7, t - 12}, {2, 100, 1, 5, t}, {2, 463, 2, 100, t - 1}, {1, 5, 2, 100, t}}));
  s.makeDir("nodelist");
  // Zone 1 lists the same net/node first, under another name.
  s.write("nodelist/NODELIST.358",
          std::string("Zone,1,America,America,Z,-,300,\r\nHost,2,N,N,H,-,300,\r\n"
                      "Hub,100,Other_Hub,Elsewhere,S,-,300,\r\n") +
              kNewNodelist);
  s.write("nodelist/NODELIST.Z58", "PK\x03\x04 an archive, newer than the list");
  const auto now = fs::last_write_time(s.path("nodelist/NODELIST.Z58"));
  fs::last_write_time(s.path("nodelist/NODELIST.358"), now - std::chrono::hours(24));
  const RunResult r = s.run({"-n", "-a", "-s", "fido/*", "-c", "t.cfg"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, lines(kAsciiView));
}

// Without an Address every tree is rooted at 0/0: the run says so.
TEST(Views, ARunWithoutAnAddressWarnsOnce) {
  Scratch s;
  s.write("t.cfg", "Log run.log\nDataDir data\nArea fido/test 30\n");
  s.makeDir("data");
  s.write("data/FIDO.TEST.ptb", base({{0, 0, 2, 100, today()}}));
  const RunResult r = s.run({"-n", "-b", "*", "-s", "*", "-c", "t.cfg"});
  EXPECT_EQ(r.status, 0);
  const std::string warning =
      lines("Linktrail: Address is not set in t.cfg: every tree is rooted at 0/0\n");
  EXPECT_EQ(r.err, warning);
  EXPECT_EQ(maskDates(s.read("run.log")),
            lines("--- <now> ---\n") + warning + lines("    Packets:     0  Messages:     0\n"));
  // A run of the clean pass alone draws no tree and says nothing of it.
  const RunResult clean = s.run({"-n", "-l", "-c", "t.cfg"});
  EXPECT_EQ(clean.err, "");
}

TEST(Views, UnicodeBoxesAndAMissingNodelist) {
  Scratch s;
  writeNode(s, "Nodelist nodelist/NODELIST.*\n");
  const RunResult r = s.run({"-n", "--show", "*", "-c", "t.cfg"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, lines("No nodelist nodelist/NODELIST.*: the views show no names\n"));
  EXPECT_EQ(r.out,
            lines("Routes of EMPTY.AREA: no records\n"
                  "\n"
                  "Routes of FIDO/TEST:\n"
                  "\u2514\u2500\u2500\u25002/463 [fed twice]\n"
                  "    \u251C\u2500\u2500\u25002/100  1 day\n"
                  "    \u2502   \u2514\u2500\u2500\u25001/5  today [cycle]\n"
                  "    \u2502       \u2514\u2500\u2500\u25002/100  today [cycle] [see above]\n"
                  "    \u2514\u2500\u2500\u25003/7  12 days [silent]\n"
                  "Health:\n"
                  "  cycle: 2/100 -> 1/5 -> 2/100\n"
                  "  fed twice: 2/463 from 2/100 (1 day), 3/7 (12 days)\n"
                  "  silent feed: 3/7 -> 2/463, 12 days\n"));
}

// A Nodelist that names no file to read (a FIFO, a device, links that loop)
// is reported as what it is, never waited on nor read for ever, and the
// views are shown without names.
TEST(Views, ANodelistThatIsNoRegularFileIsSaidToBeOne) {
  struct Row {
    std::string setting;
    std::string shownAs;
  };
  std::vector<Row> rows;
  if (build() == "win32") {
    rows = {{"NUL", "NUL"}};
  } else {
    rows = {{"nl/fifo.nl", "nl/fifo.nl"}, {"/dev/zero", "/dev/zero"}};
    if (build() == "posix") {
      rows.push_back({"nl/loop.nl", "nl/loop.nl"});
      // Found by its pattern: named by its full path, as a file found is.
      rows.push_back({"nl/NODELIST.*", "/NODELIST.001"});
    }
  }
  for (const Row& row : rows) {
    SCOPED_TRACE(row.setting);
    Scratch s;
    writeNode(s, "");
    const RunResult plain = s.run({"-n", "-a", "-s", "fido/*", "-c", "t.cfg"});
    writeNode(s, "Nodelist " + row.setting + "\n");
    s.makeDir("nl");
    std::string shownAs = row.shownAs;
    if (build() != "win32") {
      ASSERT_EQ(::mkfifo(s.path("nl/fifo.nl").c_str(), 0600), 0);
      ASSERT_EQ(::mkfifo(s.path("nl/NODELIST.001").c_str(), 0600), 0);
      fs::create_symlink(s.path("nl/loop.nl"), s.path("nl/loop.nl"));
      if (shownAs[0] == '/' && shownAs != "/dev/zero")
        shownAs = fs::canonical(s.path("nl")).string() + shownAs;
    }
    const RunResult r = s.runAtMost(60, {"-n", "-a", "-s", "fido/*", "-c", "t.cfg"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err,
              lines("Nodelist " + shownAs + ": not a regular file: the views show no names\n"));
    EXPECT_EQ(r.out, plain.out);
  }
}

// The nodelist is read as a stream for the systems the views show: a large
// one gives their names wherever in it they are listed.
TEST(Views, NamesFromALargeNodelist) {
  Scratch s;
  writeNode(s, "Nodelist nodelist/NODELIST.*\n");
  s.makeDir("nodelist");
  std::string list = "Zone,1,America,There,Z,-,300,\r\nHost,9,Other_9,There,H,-,300,\r\n";
  for (int node = 1; node <= 50000; ++node)
    list.append(",").append(std::to_string(node)).append(",Other,There,S,-,300,CM,XA\r\n");
  list += kNewNodelist;
  s.write("nodelist/NODELIST.358", list);
  const RunResult r = s.run({"-n", "-a", "-s", "fido/*", "-c", "t.cfg"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, lines(kAsciiView));
}

TEST(Views, FilesBesideTheReportAndTheHealthSummary) {
  Scratch s;
  writeNode(s, "SilentDays 20\n");
  const RunResult r = s.run({"-n", "-a", "-g", "*", "-r", "-c", "t.cfg"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, lines("Write view files: ..\n"
                         "Route health of 1 area: 2 findings\n"
                         "FIDO/TEST: cycle: 2/100 -> 1/5 -> 2/100\n"
                         "FIDO/TEST: fed twice: 2/463 from 2/100 (1 day), 3/7 (12 days)\n"));
  EXPECT_EQ(s.list("data"), besideDataLock({"FIDO.TEST.dot", "FIDO.TEST.ptb", "FIDO.TEST.txt"}));
  EXPECT_EQ(s.read("data/FIDO.TEST.txt"),
            lines("Routes of FIDO/TEST:\n"
                  "+---2/463 [fed twice]\n"
                  "    +---2/100  1 day\n"
                  "    |   +---1/5  today [cycle]\n"
                  "    |       +---2/100  today [cycle] [see above]\n"
                  "    +---3/7  12 days\n"
                  "Health:\n"
                  "  cycle: 2/100 -> 1/5 -> 2/100\n"
                  "  fed twice: 2/463 from 2/100 (1 day), 3/7 (12 days)\n"));
  EXPECT_EQ(s.read("data/FIDO.TEST.dot"),
            "digraph routes {\n"
            "  graph [label=\"FIDO/TEST\", labelloc=t, rankdir=TB];\n"
            "  node [shape=box, fontname=\"Helvetica\", fontsize=10];\n"
            "  edge [dir=back, fontname=\"Helvetica\", fontsize=9];\n"
            "  s0 [label=\"2/463\\nthis node\", style=\"filled,bold\", fillcolor=\"#dde8ff\", "
            "color=\"#d07000\", penwidth=2, xlabel=\"fed twice\"];\n"
            "  s1 [label=\"3/7\"];\n"
            "  s2 [label=\"2/100\"];\n"
            "  s3 [label=\"1/5\"];\n"
            "  s0 -> s1 [label=\"12 days\"];\n"
            "  s2 -> s3 [label=\"today, cycle\", color=\"#c08000\", fontcolor=\"#c08000\"];\n"
            "  s0 -> s2 [label=\"1 day\"];\n"
            "  s3 -> s2 [label=\"today, cycle\", color=\"#c08000\", fontcolor=\"#c08000\"];\n"
            "}\n");
}

TEST(Views, WebPageOfAllAreas) {
  Scratch s;
  writeNode(s, "");
  s.makeDir("web");
  const RunResult r = s.run({"-n", "-w", "web", "-c", "t.cfg"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, lines("Write web page: ..\n"));
  const std::string page = s.read("web/index.html");
  EXPECT_EQ(page.find('\r'), std::string::npos);
  for (const char* part :
       {"<title>Routes of 2/463</title>",
        "<tr><td>EMPTY.AREA</td><td>0</td><td></td><td>no records</td></tr>\n",
        "<tr><td><a href=\"#area-2\">FIDO/TEST</a></td><td>4</td><td>2/100, 3/7</td>",
        "<li>3/7 <span class=\"age\">12 days</span> <span class=\"mark silent\">silent</span>"})
    EXPECT_NE(page.find(part), std::string::npos) << part;
  EXPECT_TRUE(s.exists("web/area-2.dot"));
  EXPECT_FALSE(s.exists("web/dot.err"));
  // The picture is there exactly when Graphviz was found to draw it.
  EXPECT_EQ(page.find("<img src=\"area-2.svg\"") != std::string::npos, s.exists("web/area-2.svg"));
  EXPECT_EQ(s.exists("web/area-2.svg"), graphvizInstalled());
  if (graphvizInstalled()) {
    const std::string picture = s.read("web/area-2.svg");
    EXPECT_EQ(picture.substr(picture.size() - 7), "</svg>\n");
  }
  EXPECT_EQ(s.list("web"),
            graphvizInstalled()
                ? (std::vector<std::string>{"area-2.dot", "area-2.svg", "index.html"})
                : (std::vector<std::string>{"area-2.dot", "index.html"}));
}

// More areas than one page takes: index.html with the parts of the index,
// the part with the table and the area's own page.
TEST(Views, WebPageOfAHubIsPaged) {
  Scratch s;
  std::string more;
  for (int i = 0; i < 200; ++i) more += "Area zz." + std::to_string(i) + " 30\n";
  writeNode(s, more);
  s.makeDir("web");
  const RunResult r = s.run({"-n", "-w", "web", "-c", "t.cfg"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, lines("Write web page: " + std::string(202, '.') + "\n"));
  const std::string index = s.read("web/index.html");
  EXPECT_NE(index.find("<p>202 areas, 1 with findings.</p>\n"), std::string::npos);
  EXPECT_NE(index.find("<tr><td><a href=\"index-1.html\">EMPTY.AREA</a> to ZZ.99</td><td>202</td>"
                       "<td>1</td></tr>\n"),
            std::string::npos);
  const std::string part = s.read("web/index-1.html");
  EXPECT_NE(part.find("<tr><td><a href=\"area-2.html\">FIDO/TEST</a></td><td>4</td><td>2/100, 3/7"
                      "</td>"),
            std::string::npos);
  EXPECT_NE(part.find("<tr><td>ZZ.0</td><td>0</td><td></td><td>no records</td></tr>\n"),
            std::string::npos);
  const std::string own = s.read("web/area-2.html");
  EXPECT_NE(own.find("<li>3/7 <span class=\"age\">12 days</span> <span class=\"mark silent\">"
                     "silent</span>"),
            std::string::npos);
  EXPECT_EQ(own.find("<img src=\"area-2.svg\"") != std::string::npos, graphvizInstalled());
  std::vector<std::string> files = {"area-2.dot", "area-2.html", "index-1.html", "index.html"};
  if (graphvizInstalled()) files.insert(files.begin() + 2, "area-2.svg");
  EXPECT_EQ(s.list("web"), files);
}

// A stand-in for Graphviz's dot first in the search path: a shell script
// that notes each run in "dot.runs" and then does `body`. The Win32 program
// under Wine cannot start it; the POSIX and OS/2 programs do.
void fakeDot(const Scratch& s, const std::string& body) {
  s.makeDir("bin");
  s.write("bin/dot",
          "#!/bin/sh\necho run >>\"" + s.path("dot.runs").string() + "\"\n" + body + "\n");
  std::filesystem::permissions(s.path("bin/dot"), std::filesystem::perms::owner_all);
}

std::string withBin(const Scratch& s) {
  const char* path = std::getenv("PATH");
  return s.path("bin").string() + ":" + (path != nullptr ? path : "/usr/bin:/bin");
}

TEST(Views, ADotThatTakesTooLongGivesANoteInsteadOfThePicture) {
  if (build() == "win32") GTEST_SKIP() << "Wine starts no host script as dot";
  Scratch s;
  writeNode(s, "DotSeconds 1\n");
  s.makeDir("web");
  fakeDot(s, "cat >/dev/null; exec sleep 30");
  const EnvVar path("PATH", withBin(s));
  const RunResult r = s.run({"-n", "-w", "web", "-c", "t.cfg"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  const std::string page = s.read("web/index.html");
  EXPECT_NE(page.find("</ul>\n<p>No picture: Graphviz took more than 1 second.</p>\n"
                      "<p><a href=\"#top\">Index</a></p>\n</section>\n"),
            std::string::npos);
  EXPECT_EQ(s.list("web"), (std::vector<std::string>{"area-2.dot", "index.html"}));
}

// A graph drawn before keeps its picture once dot has drawn in the run
// (the first area with a picture is drawn again), also when the area's
// number changed; a changed graph is drawn again.
TEST(Views, AnUnchangedGraphKeepsItsPicture) {
  if (build() == "win32") GTEST_SKIP() << "Wine starts no host script as dot";
  Scratch s;
  writeNode(s, "Area fido/zzz 30\n");
  s.write("data/FIDO.ZZZ.ptb", base({{2, 463, 5, 5, today()}}));
  s.makeDir("web");
  fakeDot(s, "cat >/dev/null; echo '<svg>drawn</svg>'");
  const EnvVar path("PATH", withBin(s));
  ASSERT_EQ(s.run({"-n", "-w", "web", "-c", "t.cfg"}).status, 0);
  EXPECT_EQ(s.read("web/area-3.svg"), "<svg>drawn</svg>\n");
  EXPECT_EQ(s.read("dot.runs"), "run\nrun\n");

  fakeDot(s, "cat >/dev/null; echo '<svg>again</svg>'");
  ASSERT_EQ(s.run({"-n", "-w", "web", "-c", "t.cfg"}).status, 0);
  EXPECT_EQ(s.read("web/area-2.svg"), "<svg>again</svg>\n");
  EXPECT_EQ(s.read("web/area-3.svg"), "<svg>drawn</svg>\n");
  EXPECT_EQ(s.read("dot.runs"), "run\nrun\nrun\n");

  // An area before them moves FIDO/ZZZ to number 4: its picture comes along.
  s.write("t.cfg", s.read("t.cfg") + "Area a.first 30\n");
  ASSERT_EQ(s.run({"-n", "-w", "web", "-c", "t.cfg"}).status, 0);
  EXPECT_NE(s.read("web/index.html").find("<img src=\"area-4.svg\""), std::string::npos);
  EXPECT_EQ(s.read("web/area-4.svg"), "<svg>drawn</svg>\n");
  EXPECT_EQ(s.read("dot.runs"), "run\nrun\nrun\nrun\n");

  // One more hop: another graph, drawn anew.
  s.write("data/FIDO.ZZZ.ptb", s.read("data/FIDO.ZZZ.ptb") + base({{5, 5, 4, 9, today()}}));
  ASSERT_EQ(s.run({"-n", "-w", "web", "-c", "t.cfg"}).status, 0);
  EXPECT_EQ(s.read("web/area-4.svg"), "<svg>again</svg>\n");
  EXPECT_EQ(s.read("dot.runs"), "run\nrun\nrun\nrun\nrun\nrun\n");
}

}  // namespace
}  // namespace linktrail::e2e

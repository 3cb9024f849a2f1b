// A killed area that gets mail again: the clean pass commented its AREA line
// out, and the scan brings that statement back, with the keep time and the
// own address the sysop gave it, instead of appending a default one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e.h"
#include "support/expected_files.h"
#include "support/packet_builder.h"

namespace linktrail::e2e {
namespace {

using test::base;
using test::echoMessage;
using test::packet;

const std::string kHead = "Log run.log\nPktPath in\nDataDir data\nAddress 5020/1\n";

// A node whose configuration holds `killed` after its own lines, as a clean
// pass left it; a packet of OLD.ONE waits in the inbound.
void killedNode(const Scratch& s, const std::string& killed) {
  s.write("t.cfg", lines(kHead + "Area LIVE 30\n" + killed + "Area LAST 30\n"));
  s.makeDir("in");
  s.makeDir("data");
  s.write("in/a.pkt", packet({echoMessage("OLD.ONE", {"5020/2"})}));
}

std::string revivedLine() {
  return "Revive old area                        OLD.ONE\n";
}

TEST(Revive, AKilledAreaComesBackAsItWasConfigured) {
  Scratch s;
  s.write("t.cfg", lines(kHead + "Area LIVE 30\nArea OLD.ONE 90 5020/7\nArea LAST 30\n"));
  s.makeDir("in");
  s.makeDir("data");
  s.write("data/LIVE.ptb", base({{5020, 1, 5020, 2, today()}}));
  s.write("data/LAST.ptb", base({{5020, 1, 5020, 2, today()}}));
  // The first clean kills the area that has no mail yet.
  RunResult r = s.run({"-n", "-l", "-c", "t.cfg"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, neverFed("OLD.ONE"));
  const std::string killed = maskDates(s.read("t.cfg"));
  ASSERT_EQ(killed, lines(kHead + "Area LIVE 30\n; Autokilled at <now>\n"
                                  "; Area OLD.ONE 90 5020/7\nArea LAST 30\n"));
  const std::string killedText = s.read("t.cfg");

  // Its first mail brings the statement back where it stood.
  s.write("in/a.pkt", packet({echoMessage("OLD.ONE", {"5020/2"})}));
  r = s.run({"-b", "*", "-c", "t.cfg"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, lines("Scan  pkt files: .\n" + revivedLine() +
                         "Save  ptb files: .\n"
                         "Build pth files: ...\n"));
  EXPECT_EQ(s.read("t.cfg"), lines(kHead + "Area LIVE 30\nArea OLD.ONE 90 5020/7\nArea LAST 30\n"));
  EXPECT_EQ(s.read("t.bak"), killedText);
  EXPECT_FALSE(s.exists("t.$$$"));
  const std::string log = maskDates(s.read("run.log"));
  EXPECT_NE(log.find(lines(revivedLine() + "    Packets:     1  Messages:     1\n"
                                           "    New areas:   1  Kill areas:   0\n")),
            std::string::npos)
      << log;
  // Its own address roots the tree: the hop 5020/2 -> 5020/1 hangs below 5020/7.
  const std::string report = s.read("data/OLD.ONE.pth");
  EXPECT_NE(report.find("Path for OLD.ONE"), std::string::npos);
  EXPECT_NE(report.find("5020/7"), std::string::npos) << report;

  // Its keep time is 90 days again: a hop 60 days old survives the clean.
  s.write("data/OLD.ONE.ptb", base({{5020, 1, 5020, 2, today() - 60}}));
  r = s.run({"-n", "-l", "-c", "t.cfg"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(s.exists("data/OLD.ONE.ptb"));
  EXPECT_EQ(s.read("t.cfg"), lines(kHead + "Area LIVE 30\nArea OLD.ONE 90 5020/7\nArea LAST 30\n"));
}

// What the scan does when the killed statement is not there to bring back:
// the area is created with the Default keep time, as for any new tag.
TEST(Revive, WithoutAKilledStatementTheAreaIsAddedAsNew) {
  struct Case {
    const char* what;
    std::string killed;  // the lines between LIVE and LAST
    std::string kept;    // what stays of them
  };
  const std::vector<Case> cases = {
      {"a comment of the sysop's own", "; Area OLD.ONE 90\n", "; Area OLD.ONE 90\n"},
      {"no longer an Area statement", "; Autokilled at 01.01.2026  00:00:00\n; Area OLD.ONE\n",
       "; Autokilled at 01.01.2026  00:00:00\n; Area OLD.ONE\n"},
      {"another area's", "; Autokilled at 01.01.2026  00:00:00\n; Area OLD.TWO 90\n",
       "; Autokilled at 01.01.2026  00:00:00\n; Area OLD.TWO 90\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch s;
    killedNode(s, c.killed);
    const RunResult r = s.run({"-c", "t.cfg"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, lines("Scan  pkt files: .\nSave  ptb files: .\n"));
    EXPECT_EQ(maskDates(s.read("t.cfg")),
              maskDates(lines(kHead + "Area LIVE 30\n" + c.kept + "Area LAST 30\n" +
                              "; Autoadded at  01.01.2026  00:00:00\n" +
                              "AREA  OLD.ONE                         30\n")));
    EXPECT_FALSE(s.exists("t.bak"));
  }
}

// Two kills of the area left two statements: the last one comes back, the
// other stays a comment, and so do the other comments around them.
TEST(Revive, TheLastKilledStatementComesBack) {
  Scratch s;
  const std::string first = "; Autokilled at 01.01.2026  00:00:00\n; Area OLD.ONE 60\n";
  const std::string other = "; Autokilled at 02.01.2026  00:00:00\n; Area OLD.TWO 90\n";
  killedNode(s, first + "; Autokilled at 03.01.2026  00:00:00\n; AREA old.one 90 5020/7\n" + other);
  const RunResult r = s.run({"-c", "t.cfg"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, lines("Scan  pkt files: .\n" + revivedLine() + "Save  ptb files: .\n"));
  EXPECT_EQ(s.read("t.cfg"), lines(kHead + "Area LIVE 30\n" + first + "AREA old.one 90 5020/7\n" +
                                   other + "Area LAST 30\n"));
}

}  // namespace
}  // namespace linktrail::e2e

// Failed writes, driven through the fault seam: each guard of the write path
// (the save pass, the AREA append, the configuration rewrite, reports, the
// log) against a file service that fails, and the packets KillPkt keeps.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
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

// LINKTRAIL_FAULTS for the runs of one test.
class Faults : public EnvVar {
 public:
  explicit Faults(const std::string& faults) : EnvVar("LINKTRAIL_FAULTS", faults) {}
};

const std::string kOldBase = base({{5020, 1, 5020, 7, 1000}});

// A node with one configured area, its base and one packet of it in `in`.
void knownAreaNode(const Scratch& s, bool killPkt) {
  s.write("t.cfg", lines(std::string("Log run.log\nPktPath in\nDataDir data\nAddress 5020/1\n") +
                         (killPkt ? "KillPkt Yes\n" : "") + "Area KNOWN 30\n"));
  s.makeDir("in");
  s.makeDir("data");
  s.write("data/KNOWN.ptb", kOldBase);
  s.write("in/a.pkt", packet({echoMessage("KNOWN", {"5020/2"})}));
}

TEST(WriteFault, ABaseThatCannotBeSavedKeepsItsOldFileAndThePackets) {
  struct Case {
    const char* faults;
    const char* reason;
  };
  // Each a different guard: the write, the close, the flush before a close
  // that hides its failure, the move into place, the open.
  const std::vector<Case> cases = {
      {"write=KNOWN.ptb.tmp", "No space left on device"},
      {"close=KNOWN.ptb.tmp", "Input/output error"},
      {"write=KNOWN.ptb.tmp;quietclose=KNOWN.ptb.tmp", "No space left on device"},
      {"rename=KNOWN.ptb.tmp", "Permission denied"},
      {"open=KNOWN.ptb.tmp", "Permission denied"},
  };
  for (const Case& c : cases) {
    Scratch s;
    knownAreaNode(s, true);
    s.write("in/b.pkt", packet({echoMessage("KNOWN", {"5020/3"})}));
    const Faults faults(c.faults);
    const RunResult r = s.run({"-c", "t.cfg"});
    EXPECT_EQ(r.status, 4) << c.faults;
    EXPECT_EQ(r.out, lines("Scan  pkt files: ..\nSave  ptb files: .\n")) << c.faults;
    const std::string report =
        lines("Linktrail: cannot save " + shown("data\\KNOWN.ptb") + ": " + c.reason + "\n");
    EXPECT_EQ(r.err, report) << c.faults;
    EXPECT_EQ(s.read("data/KNOWN.ptb"), kOldBase) << c.faults;
    EXPECT_EQ(s.list("data"), besideDataLock({"KNOWN.ptb"})) << c.faults;
    // Their routes are not on disk: the next run reads them again.
    EXPECT_EQ(s.list("in"), (std::vector<std::string>{"a.pkt", "b.pkt"})) << c.faults;
    EXPECT_EQ(maskDates(s.read("run.log")),
              lines("--- <now> ---\n") + report + lines("    Packets:     2  Messages:     2\n"))
        << c.faults;
  }
}

TEST(WriteFault, APacketNotReadWholeIsKeptAndTheOthersGo) {
  Scratch s;
  knownAreaNode(s, true);
  s.write("in/b.pkt", packet({echoMessage("KNOWN", {"5020/3"})}));
  const Faults faults("short=a.pkt");
  const RunResult r = s.run({"-c", "t.cfg"});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(s.list("in"), std::vector<std::string>{"a.pkt"});
}

TEST(WriteFault, AnAreaLineThatCannotBeAppendedLeavesTheConfigurationAsItWas) {
  struct Case {
    const char* faults;
    std::string errors;
  };
  const std::string cut = "Linktrail: cannot cut t.cfg back to its old ";
  const std::vector<Case> cases = {
      {"write=t.cfg",
       "Linktrail: cannot add the AREA line of NEW to t.cfg: No space left on device\n"},
      {"open=t.cfg", "Linktrail: cannot add the AREA line of NEW to t.cfg: Permission denied\n"},
      {"write=t.cfg;quietclose=t.cfg",
       "Linktrail: cannot add the AREA line of NEW to t.cfg: No space left on device\n"},
  };
  for (const Case& c : cases) {
    Scratch s;
    knownAreaNode(s, false);
    const std::string config = s.read("t.cfg");
    s.write("in/b.pkt", packet({echoMessage("NEW", {"5020/3"})}));
    const Faults faults(c.faults);
    const RunResult r = s.run({"-c", "t.cfg"});
    EXPECT_EQ(r.status, 4) << c.faults;
    EXPECT_EQ(r.err, lines(c.errors)) << c.faults;
    EXPECT_EQ(s.read("t.cfg"), config) << c.faults;
    // No "Create new area" and no new area counted for a line not written.
    EXPECT_EQ(maskDates(s.read("run.log")),
              lines("--- <now> ---\n" + c.errors + "    Packets:     2  Messages:     2\n"))
        << c.faults;
    // The area still works for the run.
    EXPECT_TRUE(s.exists("data/NEW.ptb")) << c.faults;
  }
}

TEST(WriteFault, AFailedCutBackIsReportedToo) {
  Scratch s;
  knownAreaNode(s, false);
  const std::string config = s.read("t.cfg");
  s.write("in/b.pkt", packet({echoMessage("NEW", {"5020/3"})}));
  const Faults faults("write=t.cfg;truncate=t.cfg");
  const RunResult r = s.run({"-c", "t.cfg"});
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.err, lines("Linktrail: cannot add the AREA line of NEW to t.cfg: No space left on "
                         "device\nLinktrail: cannot cut t.cfg back to its old " +
                         std::to_string(config.size()) + " bytes: Input/output error\n"));
}

TEST(WriteFault, AFailedRewriteOfTheConfigurationIsReported) {
  struct Case {
    const char* faults;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"open=t.$$$", "Linktrail: cannot write t.$$$: Permission denied; t.cfg is unchanged\n"},
      {"write=t.$$$;quietclose=t.$$$",
       "Linktrail: cannot write t.$$$: No space left on device; t.cfg is unchanged\n"},
      {"write=t.bak;quietclose=t.bak",
       "Linktrail: cannot keep the old text of t.cfg as t.bak: No space left on device; it is "
       "unchanged\n"},
      {"rename=t.$$$",
       "Linktrail: cannot put t.$$$ in the place of t.cfg: Permission denied; it is unchanged\n"},
      {"sync=t.$$$", "Linktrail: cannot write t.$$$: Input/output error; t.cfg is unchanged\n"},
  };
  for (const Case& c : cases) {
    Scratch s;
    const std::string config = lines("Log run.log\nArea GONE 30\nArea LIVE 30\n");
    s.write("t.cfg", config);
    s.write("LIVE.ptb", base({{1, 2, 3, 4, today()}}));
    const Faults faults(c.faults);
    const RunResult r = s.run({"-n", "-l", "-c", "t.cfg"});
    EXPECT_EQ(r.status, 4) << c.faults;
    EXPECT_EQ(r.err, neverFed("GONE") + lines(c.error)) << c.faults;
    EXPECT_EQ(s.read("t.cfg"), config) << c.faults;
    EXPECT_FALSE(s.exists("t.$$$")) << c.faults;
    EXPECT_NE(s.read("run.log").find(lines(c.error)), std::string::npos) << c.faults;
  }
}

// A killed area whose statement cannot be brought back still takes its
// mail with its old settings; the statement stays a comment for the next run,
// and no default line is appended in its place.
TEST(WriteFault, AFailedRevivalKeepsTheConfigurationAndTheMail) {
  Scratch s;
  const std::string config = lines(
      "Log run.log\nPktPath in\nDataDir data\nAddress 5020/1\n"
      "; Autokilled at 01.01.2026  00:00:00\n; Area OLD.ONE 90 5020/7\n");
  s.write("t.cfg", config);
  s.makeDir("in");
  s.makeDir("data");
  s.write("in/a.pkt", packet({echoMessage("OLD.ONE", {"5020/2"})}));
  const Faults faults("open=t.$$$");
  const RunResult r = s.run({"-c", "t.cfg"});
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.out, lines("Scan  pkt files: .\nSave  ptb files: .\n"));
  EXPECT_EQ(r.err, lines("Linktrail: cannot write t.$$$: Permission denied; t.cfg is unchanged\n"));
  EXPECT_EQ(s.read("t.cfg"), config);
  EXPECT_FALSE(s.exists("t.$$$"));
  EXPECT_FALSE(s.exists("t.bak"));
  EXPECT_EQ(s.read("data/OLD.ONE.ptb"), base({{5020, 7, 5020, 2, today()}}));
}

TEST(WriteFault, AReportThatCannotBeWrittenKeepsTheOldOne) {
  struct Case {
    const char* faults;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"write=KNOWN.pth.tmp;quietclose=KNOWN.pth.tmp",
       "Linktrail: cannot write " + shown("data\\KNOWN.pth.tmp") + ": No space left on device\n"},
      {"open=KNOWN.pth.tmp",
       "Linktrail: cannot write " + shown("data\\KNOWN.pth.tmp") + ": Permission denied\n"},
      {"rename=KNOWN.pth.tmp", "Linktrail: cannot put " + shown("data\\KNOWN.pth.tmp") +
                                   " in the place of " + shown("data\\KNOWN.pth") +
                                   ": Permission denied\n"},
      {"sync=KNOWN.pth.tmp",
       "Linktrail: cannot write " + shown("data\\KNOWN.pth.tmp") + ": Input/output error\n"},
  };
  for (const Case& c : cases) {
    Scratch s;
    knownAreaNode(s, false);
    s.write("data/KNOWN.pth", "the old report\r\n");
    const Faults faults(c.faults);
    const RunResult r = s.run({"-n", "-b", "*", "-c", "t.cfg"});
    EXPECT_EQ(r.status, 4) << c.faults;
    EXPECT_EQ(r.out, lines("Build pth files: .\n")) << c.faults;
    EXPECT_EQ(r.err, lines(c.error)) << c.faults;
    EXPECT_EQ(s.read("data/KNOWN.pth"), "the old report\r\n") << c.faults;
    EXPECT_EQ(s.list("data"), besideDataLock({"KNOWN.ptb", "KNOWN.pth"})) << c.faults;
  }
}

// The files of a directory, with their bytes.
std::map<std::string, std::string> filesOf(const Scratch& s, const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const std::string& name : s.list(dir)) files[name] = s.read(dir + "/" + name);
  return files;
}

// A page with a file that cannot be written is no page: every file of the
// one before stays, with no temporary beside them.
TEST(WriteFault, APageThatCannotBeWrittenLeavesThePreviousOneWhole) {
  struct Case {
    const char* faults;
    std::string error;
    bool picture;  // the fault is on the picture, which only Graphviz makes
  };
  const std::vector<Case> cases = {
      {"write=index.html.tmp",
       "Linktrail: cannot write " + shown("web\\index.html.tmp") + ": No space left on device\n",
       false},
      {"write=area-1.dot.tmp",
       "Linktrail: cannot write " + shown("web\\area-1.dot.tmp") + ": No space left on device\n",
       false},
      {"open=area-1.svg.tmp",
       "Linktrail: cannot write " + shown("web\\area-1.svg.tmp") + ": Permission denied\n", true},
  };
  for (const Case& c : cases) {
    Scratch s;
    s.write("t.cfg", lines("Log run.log\nDataDir data\nAddress 5020/1\nArea KNOWN 30\n"));
    s.makeDir("data");
    s.makeDir("web");
    s.write("data/KNOWN.ptb", base({{5020, 1, 5020, 2, today()}}));
    ASSERT_EQ(s.run({"-n", "-w", "web", "-c", "t.cfg"}).status, 0);
    const std::map<std::string, std::string> previous = filesOf(s, "web");
    if (c.picture && previous.count("area-1.svg") == 0) continue;  // no Graphviz here
    s.write("data/KNOWN.ptb", base({{5020, 1, 5020, 2, today()}, {5020, 2, 5020, 3, today()}}));
    const Faults faults(c.faults);
    const RunResult r = s.run({"-n", "-w", "web", "-c", "t.cfg"});
    EXPECT_EQ(r.status, 4) << c.faults;
    EXPECT_EQ(r.out, lines("Write web page: .\n")) << c.faults;
    EXPECT_EQ(r.err, lines(c.error)) << c.faults;
    EXPECT_EQ(filesOf(s, "web"), previous) << c.faults;
    EXPECT_NE(s.read("run.log").find(lines(c.error)), std::string::npos) << c.faults;
  }
}

TEST(WriteFault, AViewFileThatCannotBeWrittenKeepsTheOldOne) {
  Scratch s;
  s.write("t.cfg", lines("DataDir data\nAddress 5020/1\nArea KNOWN 30\n"));
  s.makeDir("data");
  s.write("data/KNOWN.ptb", base({{5020, 1, 5020, 2, today()}}));
  s.write("data/KNOWN.txt", "the old view\n");
  const Faults faults("write=KNOWN.txt.tmp");
  const RunResult r = s.run({"-n", "-g", "*", "-c", "t.cfg"});
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.err, lines("Linktrail: cannot write " + shown("data\\KNOWN.txt.tmp") +
                         ": No space left on device\n"));
  EXPECT_EQ(s.read("data/KNOWN.txt"), "the old view\n");
  // The graph is a file of its own: it goes to its place.
  EXPECT_EQ(s.list("data"), besideDataLock({"KNOWN.dot", "KNOWN.ptb", "KNOWN.txt"}));
}

TEST(WriteFault, APurgedBaseThatCannotBeSavedIsReported) {
  Scratch s;
  s.write("t.cfg", lines("Area KNOWN 30\n"));
  const std::string old = base({{1, 2, 3, 4, today() - 100}, {1, 2, 3, 5, today()}});
  s.write("KNOWN.ptb", old);
  const Faults faults("write=KNOWN.ptb.tmp;quietclose=KNOWN.ptb.tmp");
  const RunResult r = s.run({"-n", "-l", "-c", "t.cfg"});
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.err, lines("Linktrail: cannot save " + shown(".\\KNOWN.ptb") +
                         ": No space left on device\n"));
  EXPECT_EQ(s.read("KNOWN.ptb"), old);
}

TEST(WriteFault, ALogThatCannotBeOpenedIsReported) {
  Scratch s;
  s.write("t.cfg", lines("Log run.log\n"));
  const Faults faults("open=run.log");
  const RunResult r = s.run({"-n", "-c", "t.cfg"});
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.err, lines("Linktrail: cannot open the log run.log: Permission denied\n"));
}

TEST(WriteFault, ALogThatCannotBeWrittenIsReportedAndTheRunDoesItsWork) {
  struct Case {
    const char* faults;
    const char* reason;
    bool logged;  // every line reached the log before its close failed
  };
  // The write of a line, a flush before a close that hides its failure, the
  // close after every line was written.
  const std::vector<Case> cases = {
      {"write=run.log", "No space left on device", false},
      {"write=run.log;quietclose=run.log", "No space left on device", false},
      {"close=run.log", "Input/output error", true},
  };
  for (const Case& c : cases) {
    Scratch s;
    knownAreaNode(s, true);
    s.write("in/bad.pkt", "cut");
    s.setAge("in/bad.pkt", 3600);
    const Faults faults(c.faults);
    const RunResult r = s.run({"-c", "t.cfg"});
    EXPECT_EQ(r.status, 4) << c.faults;
    EXPECT_EQ(r.out, lines("Scan  pkt files: ..\nSave  ptb files: .\n")) << c.faults;
    const std::string incorrect =
        "Incorrect packet file (or version): " + shown("in\\bad.pkt") + " (too short: 3 bytes)\n";
    const std::string failed =
        std::string("Linktrail: cannot write the log run.log: ") + c.reason + "\n";
    EXPECT_EQ(r.err, c.logged ? incorrect + failed : failed + incorrect) << c.faults;
    // The routes are saved, so the packets go as in any other run.
    EXPECT_EQ(s.read("data/KNOWN.ptb"),
              base({{5020, 1, 5020, 7, 1000}, {5020, 1, 5020, 2, today()}}))
        << c.faults;
    EXPECT_EQ(s.list("in"), std::vector<std::string>{}) << c.faults;
    if (c.logged) {
      EXPECT_EQ(maskDates(s.read("run.log")),
                "--- <now> ---\n" + incorrect + "    Packets:     2  Messages:     1\n")
          << c.faults;
    } else {
      // Half the first line reached the disk; nothing after it was tried.
      const std::string header = "--- 01.01.2000  00:00:00 ---\n";
      const std::string log = s.read("run.log");
      EXPECT_EQ(log.size(), header.size() / 2) << c.faults;
      EXPECT_EQ(log.substr(0, 4), "--- ") << c.faults;
    }
  }
}

}  // namespace
}  // namespace linktrail::e2e

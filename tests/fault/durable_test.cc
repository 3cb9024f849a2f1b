// The order of a run's file events against a power loss, from the trace of
// the fault seam (commit_order.h), and syncs that fail: they keep every
// packet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commit_order.h"
#include "e2e.h"
#include "support/expected_files.h"
#include "support/packet_builder.h"

namespace linktrail::e2e {
namespace {

using test::base;
using test::echoMessage;
using test::packet;

TEST(Durable, NoPacketGoesBeforeWhatItGaveIsOnTheDisk) {
  Scratch s;
  commitNode(s);
  const EnvVar tracing("LINKTRAIL_CRASH_TRACE", s.path(".trace"));
  const RunResult r = s.run(kCommitArgs);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(s.list("in"), std::vector<std::string>{});
  EXPECT_NE(s.read("t.cfg").find("AREA  NEW"), std::string::npos);
  const std::vector<FileEvent> events = seamTrace(s.path(".trace"));
  EXPECT_EQ(committedFiles(events), kCommits);
  EXPECT_EQ(orderBreaches(events), std::vector<std::string>{});
}

const std::string kOldA = base({{5020, 1, 5020, 7, 1000}});
const std::string kOldB = base({{5020, 1, 5020, 8, 1000}});

// Two configured areas with their bases and a packet each.
void twoAreaNode(const Scratch& s) {
  s.write("t.cfg", lines("Log run.log\nPktPath in\nDataDir data\nAddress 5020/1\nKillPkt Yes\n"
                         "Area A 30\nArea B 30\n"));
  s.makeDir("in");
  s.makeDir("data");
  s.write("data/A.ptb", kOldA);
  s.write("data/B.ptb", kOldB);
  s.write("in/a.pkt", packet({echoMessage("A", {"5020/2"})}));
  s.write("in/b.pkt", packet({echoMessage("B", {"5020/3"})}));
}

TEST(Durable, ASyncThatFailsKeepsEveryPacket) {
  struct Case {
    const char* what;
    const char* faults;
    // The errors of each build, and whether each base is still its old one.
    const char* build;
    std::string errors;
    bool oldA;
    bool oldB;
  };
  const std::string failedA =
      "Linktrail: cannot save " + shown("data\\A.ptb") + ": Input/output error\n";
  const std::string failedB =
      "Linktrail: cannot save " + shown("data\\B.ptb") + ": Input/output error\n";
  const std::vector<Case> cases = {
      // One syncfs puts the data of every base down: when it fails, no new
      // base may take an old one's place.
      {"a base's data", "sync=A.ptb.tmp", "posix", failedA + failedB, true, true},
      // Each base's data goes down on its own.
      {"a base's data", "sync=A.ptb.tmp", "os2", failedA, true, false},
      // The names: the new bases are in place, not yet safe. OS/2 syncs no
      // directory by its name (the names go down with every file's buffers),
      // so the fault has nothing to take there.
      {"DataDir's names", "sync=data", "posix",
       "Linktrail: cannot sync data/: Input/output error\n", false, false},
  };
  for (const Case& c : cases) {
    if (build() != c.build) continue;
    SCOPED_TRACE(c.what);
    Scratch s;
    twoAreaNode(s);
    const EnvVar faults("LINKTRAIL_FAULTS", c.faults);
    const RunResult r = s.run({"-c", "t.cfg"});
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(r.out, lines("Scan  pkt files: ..\nSave  ptb files: ..\n"));
    EXPECT_EQ(r.err, lines(c.errors));
    EXPECT_EQ(maskDates(s.read("run.log")),
              lines("--- <now> ---\n" + c.errors + "    Packets:     2  Messages:     2\n"));
    EXPECT_EQ(s.list("in"), (std::vector<std::string>{"a.pkt", "b.pkt"}));
    EXPECT_EQ(s.read("data/A.ptb") == kOldA, c.oldA);
    EXPECT_EQ(s.read("data/B.ptb") == kOldB, c.oldB);
    EXPECT_EQ(s.list("data"), besideDataLock({"A.ptb", "B.ptb"}));
  }
}

// An AREA line written but not on the disk could be gone after a power loss
// while the packet that asked for it is deleted. The POSIX program learns it
// from the one sync of the run's AREA lines before the packets would go:
// they stay. The OS/2 program learns it at the append, which then goes back
// as one that could not be written: the routes are in the new base, on the
// disk, and the packet may go.
TEST(Durable, AnAreaLineNotOnTheDiskIsReported) {
  Scratch s;
  s.write("t.cfg", lines("Log run.log\nPktPath in\nDataDir data\nAddress 5020/1\nKillPkt Yes\n"
                         "Area KNOWN 30\n"));
  s.makeDir("in");
  s.makeDir("data");
  s.write("in/a.pkt", packet({echoMessage("NEW", {"5020/2"})}));
  const std::string config = s.read("t.cfg");
  const EnvVar faults("LINKTRAIL_FAULTS", "sync=t.cfg");
  const RunResult r = s.run({"-c", "t.cfg"});
  EXPECT_EQ(r.status, 4);
  EXPECT_TRUE(s.exists("data/NEW.ptb"));
  if (build() == "posix") {
    EXPECT_EQ(r.err, "Linktrail: cannot sync t.cfg: Input/output error\n");
    EXPECT_NE(s.read("t.cfg").find("AREA  NEW"), std::string::npos);
    EXPECT_EQ(s.list("in"), std::vector<std::string>{"a.pkt"});
  } else {
    EXPECT_EQ(r.err, "Linktrail: cannot add the AREA line of NEW to t.cfg: Input/output error\n");
    EXPECT_EQ(s.read("t.cfg"), config);
    EXPECT_EQ(s.list("in"), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace linktrail::e2e

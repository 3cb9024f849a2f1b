// A hostile neighbour who can write the data directory or the configuration's
// directory: links planted under the names the run writes are replaced, never
// written through; a base that is a link is left alone, not copied; the
// rewrite keeps the configuration's permissions. Links are a POSIX matter:
// the POSIX and OS/2 programs (the latter runs on POSIX here) take them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e.h"
#include "support/expected_files.h"
#include "support/packet_builder.h"

namespace linktrail::e2e {
namespace {

namespace fs = std::filesystem;

void node(const Scratch& s) {
  s.write("t.cfg", lines("Log run.log\nPktPath in\nDataDir data\nAddress 5020/1\nKillPkt Yes\n"
                         "Area KNOWN 30\nArea GONE 30\n"));
  s.makeDir("in");
  s.makeDir("data");
  s.write("in/a.pkt", test::packet({test::echoMessage("KNOWN", {"5020/2"})}));
  s.write("victim", "precious");
}

// Each name a run of scan, clean and build writes to on its way, planted as
// a link to another file: the run goes as it would without it.
TEST(Hostile, PlantedLinksAreReplacedNotWrittenThrough) {
  if (build() == "win32") GTEST_SKIP() << "links and permissions are POSIX matters";
  for (const char* planted : {"data/KNOWN.ptb.tmp", "data/KNOWN.pth.tmp", "data/KNOWN.pth", "t.$$$",
                              "t.bak", "data/KNOWN.txt", "data/KNOWN.dot"}) {
    SCOPED_TRACE(planted);
    Scratch s;
    node(s);
    fs::create_symlink(s.path("victim"), s.path(planted));
    const RunResult r = s.run({"-l", "-b", "*", "-g", "*", "-c", "t.cfg"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, neverFed("GONE"));
    EXPECT_EQ(s.read("victim"), "precious");
    EXPECT_FALSE(fs::is_symlink(s.path("t.cfg")));
    EXPECT_FALSE(fs::is_symlink(s.path("data/KNOWN.ptb")));
    EXPECT_FALSE(fs::is_symlink(s.path("data/KNOWN.pth")));
    EXPECT_NE(s.read("data/KNOWN.pth").find("Path for KNOWN"), std::string::npos);
    EXPECT_FALSE(fs::is_symlink(s.path("data/KNOWN.txt")));
    EXPECT_FALSE(fs::is_symlink(s.path("data/KNOWN.dot")));
    EXPECT_EQ(maskDates(s.read("t.cfg")),
              lines("Log run.log\nPktPath in\nDataDir data\nAddress 5020/1\nKillPkt Yes\n"
                    "Area KNOWN 30\n; Autokilled at <now>\n; Area GONE 30\n"));
    EXPECT_FALSE(s.exists("t.$$$"));
  }
}

// The base's bytes would go into a new base anyone may read.
TEST(Hostile, ABaseThatIsALinkIsLeftAlone) {
  if (build() != "posix") GTEST_SKIP() << "only POSIX has links to refuse";
  Scratch s;
  node(s);
  const std::string secret = test::base({{5020, 1, 5020, 9, 1000}});
  s.write("secret", secret);
  fs::permissions(s.path("secret"), fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink(s.path("secret"), s.path("data/KNOWN.ptb"));
  const RunResult r = s.run({"-c", "t.cfg"});
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.err, lines("Linktrail: cannot read data/KNOWN.ptb: not a regular file; the area is "
                         "left alone\n"));
  EXPECT_TRUE(fs::is_symlink(s.path("data/KNOWN.ptb")));
  EXPECT_EQ(s.read("secret"), secret);
  EXPECT_EQ(s.list("data"), besideDataLock({"KNOWN.ptb"}));
}

TEST(Hostile, TheRewriteKeepsTheConfigurationsPermissions) {
  if (build() == "win32") GTEST_SKIP() << "links and permissions are POSIX matters";
  for (const fs::perms mode : {fs::perms::owner_read | fs::perms::owner_write,
                               fs::perms::owner_read | fs::perms::group_read}) {
    Scratch s;
    s.write("t.cfg", lines("Log run.log\nArea GONE 30\n"));
    fs::permissions(s.path("t.cfg"), mode);
    const RunResult r = s.run({"-n", "-l", "-c", "t.cfg"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, neverFed("GONE"));
    EXPECT_EQ(maskDates(s.read("t.cfg")),
              lines("Log run.log\n; Autokilled at <now>\n; Area GONE 30\n"));
    for (const char* file : {"t.cfg", "t.bak"}) {
      const fs::perms kept = fs::status(s.path(file)).permissions();
      if (build() == "posix")
        EXPECT_EQ(kept, mode) << file;
      else  // OS/2 has the read-only attribute only
        EXPECT_EQ(kept & fs::perms::owner_write, mode & fs::perms::owner_write) << file;
    }
  }
}

// A packet name as the build writes it in a report.
std::string packetName(const std::string& name) {
  return (build() == "posix" ? "in/" : "in\\") + name;
}

// A file far larger than any bundle (sparse: it costs no disk) is reported
// and kept, unread, and the other packets are read as ever.
TEST(Hostile, AnOversizedPacketIsReportedAndLeftUnread) {
  std::vector<std::uintmax_t> sizes = {(std::uintmax_t{64} << 20) + 1};
  if (build() != "win32") sizes.push_back(std::uintmax_t{40} << 30);
  for (const std::uintmax_t size : sizes) {
    SCOPED_TRACE(size);
    Scratch s;
    node(s);
    s.write("in/huge.pkt", test::packet({test::echoMessage("KNOWN", {"5020/3"})}));
    fs::resize_file(s.path("in/huge.pkt"), size);
    const RunResult r = s.run({"-c", "t.cfg"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, lines("Incorrect packet file (or version): " + packetName("huge.pkt") +
                           " (larger than the 64 MiB a packet may have)\n"));
    EXPECT_EQ(s.list("in"), std::vector<std::string>{"huge.pkt"});
    EXPECT_EQ(fs::file_size(s.path("in/huge.pkt")), size);
    EXPECT_EQ(s.read("data/KNOWN.ptb"), test::base({{5020, 1, 5020, 2, today()}}));
  }
}

// A name holding a line end and an escape sequence cannot forge log lines.
TEST(Hostile, ControlCharactersOfAPacketNameAreEscaped) {
  if (build() == "win32") GTEST_SKIP() << "Win32 names cannot hold control characters";
  Scratch s;
  node(s);
  s.write("in/a\n\x1b[2J.pkt", "bad");
  s.setAge("in/a\n\x1b[2J.pkt", 3600);
  const RunResult r = s.run({"-c", "t.cfg"});
  const std::string report =
      "Incorrect packet file (or version): " + packetName("a\\x0A\\x1B[2J.pkt") +
      " (too short: 3 bytes)\n";
  EXPECT_EQ(r.err, report);
  EXPECT_NE(s.read("run.log").find(report), std::string::npos);
}

// Win32 cannot name such files; no build makes a base a Win32 node could not
// take over.
TEST(Hostile, TagsWithCharactersWin32NamesCannotHaveAreSkippedOnEveryBuild) {
  Scratch s;
  node(s);
  s.write("in/a.pkt",
          test::packet({test::echoMessage("A*B", {"5020/2"}), test::echoMessage("WHY?", {"5020/2"}),
                        test::echoMessage("A|B", {"5020/2"})}));
  const RunResult r = s.run({"-c", "t.cfg"});
  EXPECT_EQ(r.status, 0);
  std::string expected;
  for (const char* tag : {"A*B", "WHY?", "A|B"})
    expected += std::string("Incorrect area tag \"") + tag +
                "\" (a character * ? < > \" or | that Win32 names cannot have) in packet file: " +
                shown("in\\a.pkt") + "\n";
  EXPECT_EQ(r.err, lines(expected));
  EXPECT_EQ(s.list("data"), besideDataLock({}));
}

// R50/SYSOP and R50.SYSOP name one base: the area met second is reported and
// skipped, so a message in one can never clear or feed the other's base.
TEST(Hostile, TwoKeysOfOneFileNeverShareItsBase) {
  const std::string known = test::base({{5020, 1, 5020, 9, today()}});
  struct Case {
    const char* what;
    std::string config;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"met in a packet",
       "PktPath in\nDataDir data\nAddress 5020/1\nKillPkt Yes\nArea R50.SYSOP 90\n",
       "Incorrect area tag \"R50/SYSOP\" (same file as R50.SYSOP) in packet file: " +
           shown("in\\a.pkt") + "\n"},
      {"configured twice",
       "PktPath in\nDataDir data\nAddress 5020/1\nKillPkt Yes\nArea R50.SYSOP 90\nArea "
       "r50/sysop 90\n",
       "Incorrect area tag \"R50/SYSOP\" (same file as R50.SYSOP) in configuration file: t.cfg\n"
       "Incorrect area tag \"R50/SYSOP\" (same file as R50.SYSOP) in packet file: " +
           shown("in\\a.pkt") + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch s;
    s.write("t.cfg", lines(c.config));
    s.makeDir("in");
    s.makeDir("data");
    s.write("data/R50.SYSOP.ptb", known);
    s.write("in/a.pkt", test::packet({test::echoMessage("r50/sysop", {"5020/666"})}));
    RunResult r = s.run({"-c", "t.cfg"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, lines(c.err));
    r = s.run({"-n", "-l", "-b", "*", "-c", "t.cfg"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(s.read("data/R50.SYSOP.ptb"), known);
    EXPECT_EQ(s.read("t.cfg"), lines(c.config));
    const std::string report = s.read("data/R50.SYSOP.pth");
    EXPECT_NE(report.find("Path for R50.SYSOP:"), std::string::npos) << report;
    EXPECT_EQ(report.find("666"), std::string::npos) << report;
  }
}

TEST(Hostile, TheTestOptionReportsAKeyOfAnotherAreasFile) {
  Scratch s;
  s.write("t.cfg", lines("DataDir .\nArea R50.SYSOP 90\nArea R50/SYSOP 30\n"));
  const RunResult r = s.run({"-t", "-c", "t.cfg"});
  EXPECT_NE(
      r.out.find("t.cfg:3: Area R50/SYSOP has the same file as Area R50.SYSOP; it is ignored"),
      std::string::npos)
      << r.out;
}

}  // namespace
}  // namespace linktrail::e2e

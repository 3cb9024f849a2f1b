// A full disk, for real: a small tmpfs mounted in a private mount namespace
// (unshare -m, which needs root) and filled up, as the data directory and as
// the configuration's directory. Skipped where no namespace can be made.
#include <gtest/gtest.h>
#include <unistd.h>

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
using test::PackedMessage;
using test::packet;

bool namespacesAvailable() {
  return ::getuid() == 0 && std::system("unshare -m true >/dev/null 2>&1") == 0;
}

// Runs the program with `args` in the scratch directory after mounting a
// full 64 KiB tmpfs on `disk`, whose files come from `disk.in`. What the
// run left on the disk is copied to `disk.out`; the console to out and err.
// The status of the run, or -1 when the namespace could not be set up.
int runOnFullDisk(const Scratch& s, const std::string& args) {
  const std::string program = std::getenv("LINKTRAIL_PROGRAM");
  s.makeDir("disk");
  s.makeDir("disk.out");
  const std::string script =
      "mount -t tmpfs -o size=64k linktrail-full disk || exit 90\n"
      "cp -a disk.in/. disk/ || exit 91\n"
      // Every page the disk has left goes to the filler.
      "dd if=/dev/zero of=disk/.filler bs=4096 >/dev/null 2>&1\n"
      "'" +
      program + "' " + args +
      " >out 2>err\n"
      "echo $? >status\n"
      "rm disk/.filler\n"
      "cp -a disk/. disk.out/\n";
  s.write("full.sh", script);
  const int shell =
      Scratch::finish(s.start({"unshare", "-m", "--propagation", "private", "sh", "full.sh"}));
  if (shell != 0) return -1;
  return std::atoi(s.read("status").c_str());
}

std::string manyHopsPacket() {
  std::vector<PackedMessage> messages;
  for (int i = 1; i <= 300; ++i)
    messages.push_back(echoMessage("KNOWN", {"100/" + std::to_string(i) + " 200/1"}));
  return packet(messages);
}

TEST(FullDisk, ADataDirectoryWithoutRoomKeepsTheOldBaseAndThePackets) {
  if (!namespacesAvailable()) GTEST_SKIP() << "no private mount namespace (needs root and unshare)";
  Scratch s;
  s.write("t.cfg", lines("Log run.log\nPktPath in\nDataDir disk\nKillPkt Yes\nAddress 5020/1\n"
                         "Area KNOWN 30\n"));
  s.makeDir("in");
  s.makeDir("disk.in");
  const std::string old = base({{1, 1, 2, 2, today()}, {1, 1, 2, 3, today()}});
  s.write("disk.in/KNOWN.ptb", old);
  s.write("in/a.pkt", manyHopsPacket());
  const int status = runOnFullDisk(s, "-c t.cfg");
  ASSERT_NE(status, -1) << "the tmpfs could not be set up";
  EXPECT_EQ(status, 4);
  const std::string report =
      "Linktrail: cannot save " + shown("disk\\KNOWN.ptb") + ": No space left on device\n";
  EXPECT_EQ(s.read("err"), report);
  EXPECT_EQ(s.read("disk.out/KNOWN.ptb"), old);
  EXPECT_EQ(s.list("disk.out"), besideDataLock({"KNOWN.ptb"}));
  EXPECT_EQ(s.list("in"), std::vector<std::string>{"a.pkt"});
  EXPECT_NE(s.read("run.log").find(report), std::string::npos);
}

TEST(FullDisk, AConfigurationDirectoryWithoutRoomGetsNoHalfAreaLine) {
  if (!namespacesAvailable()) GTEST_SKIP() << "no private mount namespace (needs root and unshare)";
  Scratch s;
  // Ten bytes short of a page: the append gets ten bytes in, then the disk
  // is full.
  std::string config = "Log run.log\nPktPath in\nDataDir data\nAddress 5020/1\n";
  std::string padding(4096 - 10 - config.size(), '-');
  padding.front() = ';';
  padding.back() = '\n';
  config += padding;
  ASSERT_EQ(config.size(), 4086u);
  s.makeDir("disk.in");
  s.write("disk.in/t.cfg", config);
  s.makeDir("in");
  s.makeDir("data");
  s.write("in/a.pkt", packet({echoMessage("NEW", {"100/1"})}));
  const int status = runOnFullDisk(s, "-c disk/t.cfg");
  ASSERT_NE(status, -1) << "the tmpfs could not be set up";
  EXPECT_EQ(status, 4);
  const std::string report =
      "Linktrail: cannot add the AREA line of NEW to disk/t.cfg: No space left on device\n";
  EXPECT_EQ(s.read("err"), report);
  EXPECT_EQ(s.read("disk.out/t.cfg"), config);
  EXPECT_EQ(maskDates(s.read("run.log")),
            "--- <now> ---\n" + report + "    Packets:     1  Messages:     1\n");
}

// The files of a directory, with their bytes.
std::map<std::string, std::string> filesOf(const Scratch& s, const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const std::string& name : s.list(dir)) files[name] = s.read(dir + "/" + name);
  return files;
}

// A page written on a full disk: every file of it stays as the run before
// left it, and no temporary is left beside them.
TEST(FullDisk, AWebDirectoryWithoutRoomKeepsThePreviousPage) {
  if (!namespacesAvailable()) GTEST_SKIP() << "no private mount namespace (needs root and unshare)";
  Scratch s;
  s.write("t.cfg", lines("Log run.log\nDataDir data\nAddress 5020/1\nArea KNOWN 30\n"));
  s.makeDir("data");
  s.makeDir("disk.in");
  s.write("data/KNOWN.ptb", base({{5020, 1, 5020, 2, today()}}));
  ASSERT_EQ(s.run({"-n", "-w", "disk.in", "-c", "t.cfg"}).status, 0);
  const std::map<std::string, std::string> previous = filesOf(s, "disk.in");
  s.write("data/KNOWN.ptb", base({{5020, 1, 5020, 2, today()}, {5020, 2, 5020, 3, today()}}));
  const int status = runOnFullDisk(s, "-n -w disk -c t.cfg");
  ASSERT_NE(status, -1) << "the tmpfs could not be set up";
  EXPECT_EQ(status, 4);
  const std::string errors = "Linktrail: cannot write " + shown("disk\\area-1.dot.tmp") +
                             ": No space left on device\n" + "Linktrail: cannot write " +
                             shown("disk\\index.html.tmp") + ": No space left on device\n";
  EXPECT_EQ(s.read("err"), errors);
  EXPECT_EQ(filesOf(s, "disk.out"), previous);
}

// The views beside the bases on a full disk: each file stays as it was.
TEST(FullDisk, ADataDirectoryWithoutRoomKeepsTheOldViews) {
  if (!namespacesAvailable()) GTEST_SKIP() << "no private mount namespace (needs root and unshare)";
  Scratch s;
  s.write("t.cfg", lines("Log run.log\nDataDir disk.in\nAddress 5020/1\nArea KNOWN 30\n"));
  s.makeDir("disk.in");
  s.write("disk.in/KNOWN.ptb", base({{5020, 1, 5020, 2, today()}}));
  ASSERT_EQ(s.run({"-n", "-g", "*", "-c", "t.cfg"}).status, 0);
  s.write("disk.in/KNOWN.ptb", base({{5020, 1, 5020, 2, today()}, {5020, 2, 5020, 3, today()}}));
  const std::map<std::string, std::string> previous = filesOf(s, "disk.in");
  s.write("t.cfg", lines("Log run.log\nDataDir disk\nAddress 5020/1\nArea KNOWN 30\n"));
  const int status = runOnFullDisk(s, "-n -g '*' -c t.cfg");
  ASSERT_NE(status, -1) << "the tmpfs could not be set up";
  EXPECT_EQ(status, 4);
  const std::string errors = "Linktrail: cannot write " + shown("disk\\KNOWN.txt.tmp") +
                             ": No space left on device\n" + "Linktrail: cannot write " +
                             shown("disk\\KNOWN.dot.tmp") + ": No space left on device\n";
  EXPECT_EQ(s.read("err"), errors);
  EXPECT_EQ(filesOf(s, "disk.out"), previous);
}

// The log on a full disk, with KillPkt: the header still fits into the last
// page of the log, the next line does not. The failure is reported at that
// line and the run ends with status 4; the routes are saved elsewhere, so
// the packets go as in any other run.
TEST(FullDisk, ALogWithoutRoomIsReportedAtTheLineThatDoesNotFit) {
  if (!namespacesAvailable()) GTEST_SKIP() << "no private mount namespace (needs root and unshare)";
  Scratch s;
  s.write("t.cfg", lines("Log disk/run.log\nPktPath in\nDataDir data\nKillPkt Yes\n"
                         "Address 5020/1\nArea KNOWN 30\n"));
  const std::string header = "--- 01.01.2000  00:00:00 ---\n";
  const std::string old = std::string(4096 - header.size() - 10, '-') + "\n";
  s.makeDir("disk.in");
  s.write("disk.in/run.log", old);
  s.makeDir("in");
  s.makeDir("data");
  s.write("in/a.pkt", packet({echoMessage("KNOWN", {"5020/2"})}));
  s.write("in/bad.pkt", "cut");
  s.setAge("in/bad.pkt", 3600);
  const int status = runOnFullDisk(s, "-c t.cfg");
  ASSERT_NE(status, -1) << "the tmpfs could not be set up";
  EXPECT_EQ(status, 4);
  const std::string incorrect =
      "Incorrect packet file (or version): " + shown("in\\bad.pkt") + " (too short: 3 bytes)\n";
  EXPECT_EQ(s.read("err"), incorrect +
                               "Linktrail: cannot write the log disk/run.log: No space left "
                               "on device\n");
  EXPECT_EQ(maskDates(s.read("disk.out/run.log")),
            maskDates((old + header + incorrect).substr(0, 4096)));
  EXPECT_EQ(s.read("data/KNOWN.ptb"), base({{5020, 1, 5020, 2, today()}}));
  EXPECT_EQ(s.list("in"), std::vector<std::string>{});
}

}  // namespace
}  // namespace linktrail::e2e

// The order of a run's commits against a power loss (commit_order.h) on the
// Win32 program, which has no fault seam: Wine's relay trace shows its
// KERNEL32 calls in order. The POSIX and OS/2 programs are checked through
// the fault seam's trace (tests/fault/durable_test.cc). Also the check
// itself, on every build.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commit_order.h"
#include "e2e.h"

namespace linktrail::e2e {
namespace {

TEST(Durable, NoPacketGoesBeforeWhatItGaveIsOnTheDisk) {
  if (build() != "win32") GTEST_SKIP() << "fault." << build() << " checks this build's order";
  Scratch s;
  commitNode(s);
  RunResult r;
  {
    const EnvVar relay("WINEDEBUG", "-all,+relay");
    r = s.run(kCommitArgs);
  }
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(s.list("in"), std::vector<std::string>{});
  EXPECT_NE(s.read("t.cfg").find("AREA  NEW"), std::string::npos);
  const std::vector<FileEvent> events = relayTrace(r.err);
  EXPECT_EQ(committedFiles(events), kCommits);
  EXPECT_EQ(orderBreaches(events), std::vector<std::string>{});
}

// The relay trace read as file events: handles named by the open that made
// them, the console's writes left out, a move written through.
TEST(Durable, TheRelayTraceGivesTheFileEvents) {
  const std::string relay =
      "0030:Call KERNEL32.CreateFileW(00c80760 L\"data\\\\A.ptb.tmp\",40000000) ret=22829d619\n"
      "0030:Ret  KERNEL32.CreateFileW() retval=00000044 ret=22829d619\n"
      "0031:Call KERNEL32.CreateFileW(00c80760 L\"in\\\\b.pkt\",80000000) ret=22829d619\n"
      "0031:Ret  KERNEL32.CreateFileW() retval=ffffffffffffffff ret=22829d619\n"
      "0030:Call KERNEL32.WriteFile(0000000c,0021d4e0,00000011,0021d4dc,00000000) ret=2\n"
      "0030:Call KERNEL32.WriteFile(00000044,0021d4e0,00000011,0021d4dc,00000000) ret=2\n"
      "0030:Call KERNEL32.FlushFileBuffers(00000044) ret=14006cfa8\n"
      "0030:Call KERNEL32.CloseHandle(00000044) ret=22829abfd\n"
      "0030:Call KERNEL32.FlushFileBuffers(00000044) ret=14006cfa8\n"
      "0030:Call KERNEL32.MoveFileExA(00c80720 \"data\\\\A.ptb.tmp\",00c806f0 "
      "\"data\\\\A.ptb\",00000009) ret=14006c16e\n"
      "0030:Call KERNEL32.MoveFileExA(0021e640 \"in\\\\~lt734-0.new\",00c96dd0 "
      "\"in\\\\a.pkt\",00000001) ret=14006bbdc\n"
      "0030:Call KERNEL32.DeleteFileA(00c96dd0 \"in\\\\a.pkt\") ret=14006daf1\n";
  const std::vector<FileEvent> events = relayTrace(relay);
  std::vector<std::string> shown;
  for (const FileEvent& e : events) shown.push_back(e.op + " " + e.name);
  EXPECT_EQ(shown, (std::vector<std::string>{"write data/A.ptb.tmp", "sync data/A.ptb.tmp",
                                             "rename data/A.ptb.tmp", "sync data",
                                             "rename in/~lt734-0.new", "unlink in/a.pkt"}));
  EXPECT_EQ(orderBreaches(events), std::vector<std::string>{});
}

// The check catches each breach: a run without syncs, and a sync taken out
// or put late.
TEST(Durable, TheOrderCheckCatchesEveryBreach) {
  const std::vector<FileEvent> good = {
      {"write", "data/A.ptb.tmp"},  {"syncfs", "data"},
      {"rename", "data/A.ptb.tmp"}, {"sync", "data"},
      {"unlink", "in/a.pkt"},
  };
  EXPECT_EQ(orderBreaches(good), std::vector<std::string>{});
  const std::vector<FileEvent> perFile = {
      {"write", "data/A.ptb.tmp"},  {"sync", "data/A.ptb.tmp"},
      {"rename", "data/A.ptb.tmp"}, {"syncall", ""},
      {"unlink", "in/a.pkt"},
  };
  EXPECT_EQ(orderBreaches(perFile), std::vector<std::string>{});
  EXPECT_EQ(orderBreaches({good[0], good[2], good[4]}),
            (std::vector<std::string>{
                "renamed before its data was synced: data/A.ptb.tmp",
                "its directory is never synced after the rename: data/A.ptb.tmp",
                "in/a.pkt deleted before the data of data/A.ptb.tmp was synced",
                "in/a.pkt deleted before the rename of data/A.ptb.tmp was synced"}));
  EXPECT_EQ(
      orderBreaches({good[0], good[2], good[3], good[4]}),
      (std::vector<std::string>{"renamed before its data was synced: data/A.ptb.tmp",
                                "in/a.pkt deleted before the data of data/A.ptb.tmp was synced"}));
  EXPECT_EQ(
      orderBreaches({good[0], good[1], good[2], good[4], good[3]}),
      std::vector<std::string>{"in/a.pkt deleted before the rename of data/A.ptb.tmp was synced"});
  // The log is no commit; another file's sync is not this one's.
  EXPECT_EQ(orderBreaches({{"write", "run.log"}, {"unlink", "in/a.pkt"}}),
            std::vector<std::string>{});
  EXPECT_EQ(orderBreaches({{"write", "t.cfg"}, {"sync", "data/A.ptb.tmp"}, {"unlink", "in/a.pkt"}}),
            std::vector<std::string>{"in/a.pkt deleted before the data of t.cfg was synced"});
}

}  // namespace
}  // namespace linktrail::e2e

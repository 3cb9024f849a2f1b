// The whole program with the scan's read-ahead set through
// LINKTRAIL_READ_AHEAD, on an inbound with packets that read short (a file
// cut while it is read), that cannot be read, that fail their checks, a
// directory and new areas, KillPkt on: every setting gives the console,
// errors, exit status, log, configuration, bases and leftover packets of the
// scan that reads every packet itself; and memory that runs out while a
// packet is read ends every setting's run alike, never in a hang.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "e2e.h"
#include "support/packet_builder.h"

namespace linktrail::e2e {
namespace {

using test::echoMessage;
using test::PackedMessage;
using test::packet;

void node(const Scratch& s) {
  s.write("t.cfg", lines("Log run.log\nPktPath in\nDataDir data\nAddress 5020/1\nKillPkt Yes\n"
                         "Area KNOWN 30\n"));
  s.makeDir("in");
  s.makeDir("data");
  s.makeDir("in/dir.pkt");
  const char* const areas[] = {"KNOWN", "NEW.ONE", "known", "NEW.TWO"};
  for (int i = 0; i < 40; ++i) {
    std::vector<PackedMessage> messages;
    for (int m = 0; m < (i % 9 == 4 ? 90 : 1 + i % 4); ++m)
      messages.push_back(echoMessage(
          areas[(i + m) % 4],
          {"5020/" + std::to_string(2 + (i + m) % 17) + " " + std::to_string(20 + m % 3)}));
    std::string bytes = packet(messages);
    if (i == 9) bytes.back() = '\x01';  // no end marker
    char name[16];
    std::snprintf(name, sizeof name, "in/%04d.pkt", i);
    s.write(name, bytes);
  }
}

struct Outcome {
  RunResult result;
  std::string log, config;
  std::vector<std::string> inbound, data, bases;
};

Outcome runWith(const std::string& setting,
                const char* faultList = "short=0003.pkt;short=0013.pkt;read=0007.pkt") {
  Scratch s;
  node(s);
  const EnvVar faults("LINKTRAIL_FAULTS", faultList);
  const EnvVar ahead("LINKTRAIL_READ_AHEAD", setting);
  Outcome o;
  o.result = s.run({"-c", "t.cfg"});
  o.log = maskDates(s.read("run.log"));
  o.config = maskDates(s.read("t.cfg"));
  o.inbound = s.list("in");
  o.data = s.list("data");
  for (const std::string& name : o.data) o.bases.push_back(s.read("data/" + name));
  return o;
}

TEST(ReadAheadFault, EverySettingGivesTheOutputsOfTheSequentialScan) {
  const Outcome alone = runWith("0,1,0,0");
  ASSERT_NE(alone.result.err, "");
  ASSERT_GT(alone.inbound.size(), 1u);  // the packets not read whole stay
  for (const char* setting :
       {"1,1,0,0", "1,4,8192,1", "2,4,65536,2", "2,32,16777216", "4,16,65536,3", "4,64,16777216"}) {
    const Outcome o = runWith(setting);
    EXPECT_EQ(o.result.status, alone.result.status) << setting;
    EXPECT_EQ(o.result.out, alone.result.out) << setting;
    EXPECT_EQ(o.result.err, alone.result.err) << setting;
    EXPECT_EQ(o.log, alone.log) << setting;
    EXPECT_EQ(o.config, alone.config) << setting;
    EXPECT_EQ(o.inbound, alone.inbound) << setting;
    EXPECT_EQ(o.data, alone.data) << setting;
    EXPECT_EQ(o.bases, alone.bases) << setting;
  }
}

TEST(ReadAheadFault, MemoryRunningOutOnAReaderEndsTheRunWithStatusThree) {
  // The reader leaves the packet to the scan thread, which meets the failure
  // reading it as the scan alone does: the packets before it are scanned,
  // nothing is saved, and the message is the usual one.
  const char* const faults = "nomem=0013.pkt";
  const Outcome alone = runWith("0,1,0,0", faults);
  EXPECT_EQ(alone.result.status, 3);
  EXPECT_NE(alone.result.err.find("Linktrail: internal failure: out of memory"), std::string::npos);
  EXPECT_NE(alone.log.find("! Internal failure: out of memory"), std::string::npos);
  EXPECT_EQ(alone.data, besideDataLock({}));
  for (const char* setting : {"1,1,0,0", "2,2,8192,1", "2,4,65536,2", "4,64,16777216"}) {
    const Outcome o = runWith(setting, faults);
    EXPECT_EQ(o.result.status, alone.result.status) << setting;
    EXPECT_EQ(o.result.out, alone.result.out) << setting;
    EXPECT_EQ(o.result.err, alone.result.err) << setting;
    EXPECT_EQ(o.log, alone.log) << setting;
    EXPECT_EQ(o.inbound, alone.inbound) << setting;
    EXPECT_EQ(o.data, alone.data) << setting;
  }
}

}  // namespace
}  // namespace linktrail::e2e

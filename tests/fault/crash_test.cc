// Crash injection: a run of scan, save, clean and build over a few hundred
// packets with KillPkt is killed at file events chosen from its trace (every
// open, write, rename, link, unlink and cut of a file that is not a packet,
// and a share of the packets' opens and deletions) and at random moments.
// After each kill the node must be whole: the configuration holds its old
// text, old text with whole AREA lines added, or its new text; every base is
// one the run had or wrote; no report is cut; every hop of a packet that is
// gone is in the bases. A run after the kill then finishes the work.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e.h"
#include "support/expected_files.h"
#include "support/packet_builder.h"

namespace linktrail::e2e {
namespace {

using test::base;
using test::echoMessage;
using test::Hop;
using test::packet;

constexpr int kPackets = 240;
constexpr int kPacketStride = 3;  // one in this many packet events is a kill point
constexpr int kRandomKills = 30;
const std::vector<std::string> kKnown = {"A0", "A1", "A2", "A3"};
const std::vector<std::string> kNew = {"N0", "N1", "N2"};

std::string areaOf(int i) {
  const int n = static_cast<int>(kKnown.size() + kNew.size());
  const int a = i % n;
  return a < static_cast<int>(kKnown.size()) ? kKnown[static_cast<std::size_t>(a)]
                                             : kNew[static_cast<std::size_t>(a) - kKnown.size()];
}

// The two hops of packet i: 100/i passed it to 200/(i % 13), which passed
// it to this node.
std::vector<Hop> hopsOf(int i) {
  return {{200, i % 13, 100, i, 0}, {5020, 1, 200, i % 13, 0}};
}

std::string packetName(int i) {
  char name[32];
  std::snprintf(name, sizeof name, "%08x.pkt", static_cast<unsigned>(0x1000 + i));
  return name;
}

std::string configText() {
  std::string text = "Log run.log\nPktPath in\nDataDir data\nAddress 5020/1\nKillPkt Yes\n";
  for (const std::string& area : kKnown) text += "Area " + area + " 30\n";
  text += "Area GONE 30\n";
  return lines(text);
}

std::string oldBase() {
  return base({{1, 1, 2, 2, today() - 5}, {1, 1, 2, 3, today() - 100}});
}

void setUpNode(const Scratch& s) {
  s.write("t.cfg", configText());
  s.makeDir("in");
  s.makeDir("data");
  s.write("data/A0.ptb", oldBase());
  s.write("data/A0.pth", "an old report\r\n");
  for (int i = 0; i < kPackets; ++i)
    s.write("in/" + packetName(i),
            packet({echoMessage(areaOf(i),
                                {"100/" + std::to_string(i) + " 200/" + std::to_string(i % 13)})}));
}

const std::vector<std::string> kArgs = {"-l", "-b", "*", "-c", "t.cfg"};

// The records of a base without their days, sorted: what a base holds.
std::vector<std::string> recordsOf(const std::string& bytes) {
  std::vector<std::string> records;
  for (std::size_t at = 0; at + 20 <= bytes.size(); at += 20)
    records.push_back(bytes.substr(at, 16));
  std::sort(records.begin(), records.end());
  return records;
}

std::string hopKey(const Hop& hop) {
  return base({hop}).substr(0, 16);
}

bool endsWith(const std::string& name, const std::string& end) {
  return name.size() >= end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
}

// Files of the data directory by name, without the temporary ones and the
// directory's lock file, which holds nothing and stays empty. The OS/2
// program's replace steps the old file aside as NAME.old for a moment; a kill
// then leaves it only there, and the next run takes it back: it stands for
// NAME while NAME is missing.
std::map<std::string, std::string> dataFiles(const Scratch& s) {
  std::map<std::string, std::string> files;
  const std::vector<std::string> names = s.list("data");
  for (const std::string& name : names) {
    if (endsWith(name, ".tmp")) continue;
    if (name == "LinktrailData.lock") {
      EXPECT_EQ(s.read("data/" + name), "");
      continue;
    }
    if (build() == "os2" && endsWith(name, ".old")) {
      const std::string stem = name.substr(0, name.size() - 4);
      if (std::find(names.begin(), names.end(), stem) == names.end())
        files[stem] = s.read("data/" + name);
      continue;
    }
    files[name] = s.read("data/" + name);
  }
  return files;
}

// The configuration's lines as a run may have left them, dates masked.
struct ConfigStates {
  std::string old;
  std::string final;
  std::set<std::string> addedBlocks;  // comment and AREA line of one new area
};

bool validConfig(const ConfigStates& states, const std::string& text) {
  const std::string masked = maskDates(text);
  if (masked == states.final) return true;
  if (masked.compare(0, states.old.size(), states.old) != 0) return false;
  std::set<std::string> seen;
  const std::string block = lines("; Autoadded at  <now>\n");
  std::size_t at = states.old.size();
  while (at < masked.size()) {
    // One block: the comment line and the AREA line.
    std::size_t end = masked.find('\n', at);
    if (end == std::string::npos) return false;
    end = masked.find('\n', end + 1);
    if (end == std::string::npos) return false;
    const std::string added = masked.substr(at, end + 1 - at);
    if (states.addedBlocks.count(added) == 0 || !seen.insert(added).second) return false;
    at = end + 1;
  }
  (void)block;
  return true;
}

struct Reference {
  ConfigStates config;
  // Every state each data file may be in: missing, old, or written by the run.
  std::map<std::string, std::set<std::string>> states;  // base: sorted records joined
  std::map<std::string, std::set<std::string>> reports;
};

std::string joined(const std::vector<std::string>& records) {
  std::string all;
  for (const std::string& r : records) all += r;
  return all;
}

void checkNode(const Scratch& s, const Reference& ref, const std::string& what) {
  // On OS/2 t.cfg.old stands for a missing t.cfg, as for the bases.
  const std::string config =
      !s.exists("t.cfg") && build() == "os2" && s.exists("t.cfg.old") ? "t.cfg.old" : "t.cfg";
  ASSERT_TRUE(s.exists(config)) << what;
  EXPECT_TRUE(validConfig(ref.config, s.read(config))) << what << "\n" << s.read(config);
  std::set<std::string> baseRecords;
  for (const auto& [name, bytes] : dataFiles(s)) {
    if (name.size() > 4 && name.substr(name.size() - 4) == ".pth") {
      const auto& allowed = ref.reports.at(name);
      EXPECT_TRUE(allowed.count(bytes) != 0) << what << ": report " << name << " is cut";
      continue;
    }
    ASSERT_EQ(bytes.size() % 20, 0u) << what << ": base " << name << " is cut";
    const auto known = ref.states.find(name);
    ASSERT_NE(known, ref.states.end()) << what << ": " << name;
    EXPECT_TRUE(known->second.count(joined(recordsOf(bytes))) != 0)
        << what << ": base " << name << " is neither old nor new";
    for (const std::string& r : recordsOf(bytes)) baseRecords.insert(r);
  }
  const std::vector<std::string> left = s.list("in");
  const std::set<std::string> waiting(left.begin(), left.end());
  for (int i = 0; i < kPackets; ++i) {
    if (waiting.count(packetName(i)) != 0) continue;
    for (const Hop& hop : hopsOf(i))
      EXPECT_TRUE(baseRecords.count(hopKey(hop)) != 0)
          << what << ": packet " << packetName(i) << " is gone, its hops are not in the bases";
  }
}

std::vector<std::string> traceOf(const std::string& path) {
  std::vector<std::string> events;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) events.push_back(line);
  return events;
}

Reference referenceRuns(std::vector<std::string>* trace, std::chrono::microseconds* duration) {
  Reference ref;
  ref.config.old = maskDates(configText());
  for (const std::string& area : kNew)
    ref.config.addedBlocks.insert(
        lines("; Autoadded at  <now>\n") +
        lines("AREA  " + area + std::string(30 - area.size(), ' ') + "  30\n"));
  // Scan and save alone: the bases as the save pass leaves them.
  {
    Scratch s;
    setUpNode(s);
    const RunResult r = s.run({"-c", "t.cfg"});
    EXPECT_EQ(r.status, 0) << r.err;
    for (const auto& [name, bytes] : dataFiles(s))
      if (name.substr(name.size() - 4) == ".ptb") ref.states[name].insert(joined(recordsOf(bytes)));
  }
  Scratch s;
  setUpNode(s);
  for (const auto& [name, bytes] : dataFiles(s)) {
    if (name.substr(name.size() - 4) == ".ptb")
      ref.states[name].insert(joined(recordsOf(bytes)));
    else
      ref.reports[name].insert(bytes);
  }
  const EnvVar tracing("LINKTRAIL_CRASH_TRACE", s.path(".trace"));
  const auto start = std::chrono::steady_clock::now();
  const RunResult r = s.run(kArgs);
  *duration = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - start);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(s.list("in"), std::vector<std::string>{});
  *trace = traceOf(s.path(".trace"));
  ref.config.final = maskDates(s.read("t.cfg"));
  for (const auto& [name, bytes] : dataFiles(s)) {
    if (name.substr(name.size() - 4) == ".ptb") {
      ref.states[name].insert(joined(recordsOf(bytes)));
    } else {
      ref.reports[name].insert(bytes);
    }
  }
  // An area's base before it first existed: no records.
  for (auto& [name, states] : ref.states) states.insert("");
  return ref;
}

// After a kill, a run without one finishes the work: no packet left, every
// hop in the bases, the configuration in its new text.
void checkRecovery(const Scratch& s, const Reference& ref, const std::string& what) {
  const RunResult r = s.run(kArgs);
  EXPECT_EQ(r.status, 0) << what << ": " << r.err;
  EXPECT_EQ(s.list("in"), std::vector<std::string>{}) << what;
  checkNode(s, ref, what + ", run again");
  EXPECT_EQ(maskDates(s.read("t.cfg")), ref.config.final) << what;
}

TEST(Crash, AKillAtAnyFileEventLosesNothing) {
  std::vector<std::string> trace;
  std::chrono::microseconds duration{};
  const Reference ref = referenceRuns(&trace, &duration);
  ASSERT_FALSE(trace.empty());
  std::vector<long> points;
  long packetEvents = 0;
  for (std::size_t i = 0; i < trace.size(); ++i) {
    const bool packetEvent = trace[i].find(".pkt") != std::string::npos;
    if (!packetEvent || packetEvents++ % kPacketStride == 0)
      points.push_back(static_cast<long>(i) + 1);
  }
  std::printf("%zu kill points of %zu file events\n", points.size(), trace.size());
  for (const long point : points) {
    const std::string what = "killed before event " + std::to_string(point) + " (" +
                             trace[static_cast<std::size_t>(point) - 1] + ")";
    Scratch s;
    setUpNode(s);
    {
      const EnvVar crash("LINKTRAIL_CRASH_AT", std::to_string(point));
      const RunResult r = s.run(kArgs);
      ASSERT_EQ(r.status, 128 + SIGKILL) << what << ": " << r.err;
    }
    checkNode(s, ref, what);
    checkRecovery(s, ref, what);
    if (::testing::Test::HasFailure()) return;  // one broken point tells it
  }
}

TEST(Crash, AKillAtARandomMomentLosesNothing) {
  std::vector<std::string> trace;
  std::chrono::microseconds duration{};
  const Reference ref = referenceRuns(&trace, &duration);
  std::mt19937 random(20261224);
  std::uniform_int_distribution<long> moment(0, duration.count());
  const std::string program = std::getenv("LINKTRAIL_PROGRAM");
  for (int k = 0; k < kRandomKills; ++k) {
    const long after = moment(random);
    const std::string what = "killed " + std::to_string(after) + " us after the start";
    Scratch s;
    setUpNode(s);
    std::vector<std::string> command = {program};
    command.insert(command.end(), kArgs.begin(), kArgs.end());
    const int process = s.start(command);
    std::this_thread::sleep_for(std::chrono::microseconds(after));
    ::kill(process, SIGKILL);
    Scratch::finish(process);
    checkNode(s, ref, what);
    checkRecovery(s, ref, what);
    if (::testing::Test::HasFailure()) return;
  }
}

// The log is written as the run goes: a run killed in its save pass leaves
// the log's header and the error lines of its scan.
TEST(Crash, AKilledRunLeavesTheLogLinesItWrote) {
  const auto setUp = [](const Scratch& s) {
    s.write("t.cfg",
            lines("Log run.log\nPktPath in\nDataDir data\nAddress 5020/1\nArea KNOWN 30\n"));
    s.makeDir("in");
    s.makeDir("data");
    s.write("in/a.pkt", packet({echoMessage("KNOWN", {"5020/2"})}));
    s.write("in/bad.pkt", "cut");
  };
  long point = 0;  // the opening of the base the save pass writes
  {
    Scratch s;
    setUp(s);
    const EnvVar tracing("LINKTRAIL_CRASH_TRACE", s.path(".trace"));
    ASSERT_EQ(s.run({"-c", "t.cfg"}).status, 0);
    const std::vector<std::string> trace = traceOf(s.path(".trace"));
    for (std::size_t i = 0; i < trace.size() && point == 0; ++i)
      if (trace[i].find("KNOWN.ptb.tmp") != std::string::npos) point = static_cast<long>(i) + 1;
    ASSERT_NE(point, 0);
  }
  Scratch s;
  setUp(s);
  const EnvVar crash("LINKTRAIL_CRASH_AT", std::to_string(point));
  ASSERT_EQ(s.run({"-c", "t.cfg"}).status, 128 + SIGKILL);
  EXPECT_FALSE(s.exists("data/KNOWN.ptb"));
  EXPECT_EQ(maskDates(s.read("run.log")),
            lines("--- <now> ---\nIncorrect packet file (or version): " + shown("in\\bad.pkt") +
                  " (too short: 3 bytes)\n"));
}

}  // namespace
}  // namespace linktrail::e2e

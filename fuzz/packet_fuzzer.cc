// Fuzzes the scan of one packet file: the header checks, the read, the walk
// over the packed messages, area creation from their tags and the route
// extraction of every echomail message. The packet is scanned with an empty
// packet buffer (checked on the file) and with one it fits (read whole and
// checked in memory), and its bytes after the header are walked once more
// from a buffer that ends right after their zero, so that a read past the
// data shows at once; all three must learn the same.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/base_file.h"
#include "base/file_names.h"
#include "fuzz_target.h"
#include "pkt/packet.h"
#include "pkt/scan.h"
#include "pkt/scan_for_test.h"
#include "route/auto_add.h"
#include "run/config.h"
#include "run/text_failure.h"

namespace linktrail::fuzz {
namespace {

constexpr uint32_t kRunDay = 2461000;
// Two configured areas, one with a base of its own; the last line has no
// line end, as a hand-edited file may have it.
const char kConfig[] = "Address 5020/1\nArea KNOWN 10\nArea OWN 10 5030/7";
const std::set<std::string> kConfigured = {"KNOWN", "OWN"};
const link kKnownRecord = {5020, 1, 5020, 2, kRunDay - 5};

const test::TempDir& scratch() {
  static const test::TempDir s;
  static const bool ready = [] {
    unsigned char record[kRecordSize];
    encodeRecord(kKnownRecord, record);
    s.write("KNOWN.ptb", record, sizeof record);
    return true;
  }();
  (void)ready;
  return s;
}

void startRun(RunState& run) {
  const test::TempDir& s = scratch();
  run.runDay = kRunDay;
  run.KillPkt = true;
  run.console = sink();
  run.errors = sink();
  s.write("t.cfg", kConfig, std::strlen(kConfig));
  run.cfgFile = s.name("t.cfg");
  autoPtr<FILE> cfg(run.cfgFile->c_str(), "r");
  readConfig(run, cfg.get());
  run.PktPath = s.dir();
  run.DataDir = s.dir();
  run.logFile = autoPtr<FILE>(s.name("run.log").c_str(), "wb");
}

// What a scan may leave behind: areas whose tags name files inside the data
// directory, hops that join two different systems, each hop once, and a
// configuration file that reads back into the same areas.
void checkRun(RunState& run) {
  for (auto& [key, area] : run.AreaTable) {
    check(area.tag == fileTag(key), "an area's file tag is not its key's");
    // DataDir + tag + ".ptb" must stay a file of the data directory.
    check(area.tag.find_first_of("\\/:") == std::string::npos, "a file tag names a path");
    for (const char c : area.tag)
      check(static_cast<unsigned char>(c) >= 0x20, "a file tag holds a control character");
    if (kConfigured.count(key) == 0)
      check(keyProblem(key) == nullptr, "an area was made from a tag that cannot name a file");
    for (std::size_t i = 0; i < area.records.size(); ++i) {
      const link& r = area.records[i];
      check(r.toNet != r.fromNet || r.toNode != r.fromNode, "a self-hop was recorded");
      const bool stored = key == "KNOWN" && i == 0;
      check(stored || r.lastSeen == kRunDay, "a new record is not seen today");
      for (std::size_t j = 0; j < i; ++j) {
        const link& e = area.records[j];
        check(e.toNet != r.toNet || e.toNode != r.toNode || e.fromNet != r.fromNet ||
                  e.fromNode != r.fromNode,
              "a hop was recorded twice");
      }
    }
  }
  check(run.newAreaCount == static_cast<int32_t>(run.AreaTable.size() - kConfigured.size()),
        "new areas were not counted once each");

  RunState again;
  again.console = sink();
  again.errors = sink();
  autoPtr<FILE> cfg(run.cfgFile->c_str(), "r");
  try {
    readConfig(again, cfg.get());
  } catch (const TextFailure&) {
    fail("the configuration does not read back after areas were added");
  }
  check(again.AreaTable.size() == run.AreaTable.size(), "the configuration lost or gained areas");
  for (auto& [key, area] : run.AreaTable) {
    const Area* read = again.AreaTable.find(key);
    check(read != nullptr, "an added area is not in the configuration");
    check(read->keepDays == area.keepDays, "an added area reads back with other days");
  }
}

// What a run learnt, for comparing two ways of reading the same packet.
std::map<std::string, std::vector<std::array<int64_t, 5>>> learnt(RunState& run) {
  std::map<std::string, std::vector<std::array<int64_t, 5>>> areas;
  for (auto& [key, area] : run.AreaTable) {
    auto& records = areas[key];
    for (const link& r : area.records)
      records.push_back({r.toNet, r.toNode, r.fromNet, r.fromNode, r.lastSeen});
  }
  areas["\x01messages"].push_back({run.messageCount, run.newAreaCount, 0, 0, 0});
  return areas;
}

// Scans the packet as a file; `buffer` is the size of the packet buffer the
// scan starts with (a scan reuses one, and a packet that fits it is read and
// checked in memory).
std::map<std::string, std::vector<std::array<int64_t, 5>>> scanFile(const uint8_t* data,
                                                                    std::size_t size,
                                                                    std::size_t buffer) {
  RunState run;
  startRun(run);
  scratch().write("in.pkt", data, size);
  // Written long ago, so that a packet that ends early is walked (or
  // rejected) as the walk below expects, not left for a writer still at it.
  scratch().setAge("in.pkt", 3600);
  std::vector<char> body(buffer);
  test::scanPacket(run, scratch().name("in.pkt"), &body);
  checkRun(run);
  return learnt(run);
}

}  // namespace

int fuzzOne(const uint8_t* data, std::size_t size) {
  const auto scanned = scanFile(data, size, 0);
  check(scanFile(data, size, size + 200) == scanned,
        "a packet read in memory gives other results than one checked on the file");
  if (size >= kPacketHeaderSize) {
    const std::size_t length = size - kPacketHeaderSize;
    const std::unique_ptr<char[]> body(new char[length + 1]);
    std::memcpy(body.get(), data + kPacketHeaderSize, length);
    body[length] = '\0';
    RunState run;
    startRun(run);
    test::walkMessages(run, body.get(), length, "in.pkt");
    checkRun(run);
    const unsigned char* bytes = data;
    const bool passes =
        bytes[size - 2] == 0 && bytes[size - 1] == 0 && packetHeaderFault(bytes).empty();
    if (passes) check(learnt(run) == scanned, "the scan and the walk of its body disagree");
  }
  return 0;
}

}  // namespace linktrail::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  return linktrail::fuzz::fuzzOne(data, size);
}

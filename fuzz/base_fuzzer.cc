// Fuzzes the path base as it comes from disk: the .ptb decoder, the load
// through the file services, the ageing of the clean pass, the report drawn
// from the records, which may form any graph (loops, self-hops, hops that
// lead nowhere), and the scan's record search over a base that holds a hop
// more than once.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/area.h"
#include "base/base_file.h"
#include "fuzz_target.h"
#include "report/report.h"
#include "route/route.h"

namespace linktrail::fuzz {
namespace {

constexpr uint32_t kRunDay = 2461000;

bool sameRecord(const link& a, const link& b) {
  return a.toNet == b.toNet && a.toNode == b.toNode && a.fromNet == b.fromNet &&
         a.fromNode == b.fromNode && a.lastSeen == b.lastSeen;
}

bool sameRecords(const std::vector<link>& a, const std::vector<link>& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), sameRecord);
}

std::string image(const std::vector<link>& records) {
  const std::vector<unsigned char> bytes = encodeBase(records);
  return {bytes.begin(), bytes.end()};
}

// The record search as the scan once made it: from the newest record back.
void plainRecordHop(std::vector<link>& records, bool& changed, const NodeAddress& from,
                    const NodeAddress& to) {
  for (std::size_t i = records.size(); i-- > 0;) {
    link& r = records[i];
    if (r.toNet == to.net && r.toNode == to.node && r.fromNet == from.net &&
        r.fromNode == from.node) {
      if (r.lastSeen != kRunDay) changed = true;
      r.lastSeen = kRunDay;
      return;
    }
  }
  records.push_back({to.net, to.node, from.net, from.node, kRunDay});
  changed = true;
}

// recordHop against the plain search, on records and hops made from the
// bytes with addresses of three values each, so that a base holds some hops
// twice and a route meets its hops again.
void checkRecordSearch(const uint8_t* data, std::size_t size) {
  auto small = [](uint8_t byte) { return static_cast<int32_t>(byte % 3); };
  Area area;
  for (std::size_t i = 0; i + kRecordSize <= size && area.records.size() < 40; i += kRecordSize)
    area.records.push_back({small(data[i]), small(data[i + 1]), small(data[i + 2]),
                            small(data[i + 3]), kRunDay - static_cast<uint32_t>(data[i + 4] % 3)});
  std::vector<link> plain = area.records;
  bool plainChanged = false;
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    const NodeAddress from = {small(data[i]), small(static_cast<uint8_t>(data[i] / 3))};
    const NodeAddress to = {small(data[i + 1]), small(static_cast<uint8_t>(data[i + 1] / 3))};
    recordHop(area, from, to, kRunDay);
    plainRecordHop(plain, plainChanged, from, to);
    check(sameRecords(area.records, plain) && area.changed == plainChanged,
          "the record search disagrees with a search from the newest record back");
  }
}

}  // namespace

int fuzzOne(const uint8_t* data, std::size_t size) {
  static const test::TempDir scratch;

  // Exactly the bytes: the decoder may not look behind them.
  const std::unique_ptr<unsigned char[]> bytes(new unsigned char[size + 1]);
  std::memcpy(bytes.get(), data, size);
  const std::vector<link> records = decodeBase(bytes.get(), size);
  check(records.size() == size / kRecordSize, "the decoder made a wrong number of records");
  const std::size_t whole = records.size() * kRecordSize;
  check(image(records) == std::string(reinterpret_cast<const char*>(data), whole),
        "records do not encode back to their bytes");

  scratch.write("FUZZ.ptb", data, size);
  scratch.remove("FUZZ.pth");
  Area area(30);
  area.tag = "FUZZ";
  area.loadBase(scratch.dir());
  check(area.loaded && sameRecords(area.records, records), "the loaded base is not the file's");

  RunState run;
  run.runDay = kRunDay;
  run.Address = {5020, 1};
  run.DataDir = scratch.dir();
  run.console = sink();
  run.errors = sink();
  run.Shift = size > 0 ? 1 + data[0] % 4 : 3;
  writeReport(run, "FUZZ", area);
  const std::string report = scratch.read("FUZZ.pth");
  check(report.empty() == records.empty(), "a report is missing or made from nothing");
  // Two heading lines, the root, and at most one system per record: each
  // record is used once, whatever loops the routes make.
  const auto lines = static_cast<std::size_t>(std::count(report.begin(), report.end(), '\n'));
  check(records.empty() || lines <= records.size() + 3, "the report drew a record twice");

  check(area.purgeOld(scratch.dir(), kRunDay).ok(), "the aged base cannot be saved");
  std::size_t next = 0;
  for (const link& kept : area.records) {
    check(kRunDay - kept.lastSeen <= 30u, "ageing kept an old record");
    while (next < records.size() && !sameRecord(records[next], kept)) ++next;
    check(next < records.size(), "ageing made up or reordered records");
    ++next;
  }
  const std::string stored = scratch.read("FUZZ.ptb");
  if (!records.empty())
    check(stored == image(area.records), "the aged base on disk is not its records");

  checkRecordSearch(data, size);
  return 0;
}

}  // namespace linktrail::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  return linktrail::fuzz::fuzzOne(data, size);
}

// Writes the route bases of a synthetic hub for the benchmarks: DIR/data with
// one base per area (DIR/data/TAG.ptb), an empty inbound and a configuration
// DIR/hub.cfg naming every area. Area sizes fall off as on a real hub (a few
// areas with thousands of systems, most with a few dozen); each area's
// routes are a tree towards this node, with some systems fed twice and some
// feeds silent for a while. Every record was seen within the keep time of
// the day given (today by default), so that a clean drops nothing. The same
// options always give the same bytes.
//
//   linktrail-gen-hub --out DIR [--areas N] [--records N] [--seed N]
//                     [--today DAYNUMBER]
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <unordered_set>
#include <vector>

#include "corpus.h"

namespace {

using linktrail::corpus::Address;
using linktrail::corpus::Generator;
using linktrail::corpus::Random;

constexpr int kNets = 600;                   // the hub's network: nets 100..699
constexpr int kNodesPerNet = 120;            // nodes 1..120 of each
constexpr int kKeepDays = 30;                // the keep time of every area
constexpr uint32_t kUnixEpochDay = 2440587;  // the day number of 1 January 1970

struct Record {
  Address to;
  Address from;
  uint32_t lastSeen = 0;
};

void put32(uint32_t value, std::string* out) {
  for (int shift = 0; shift < 32; shift += 8) out->push_back(static_cast<char>(value >> shift));
}

Address system(Random& random) {
  return {100 + static_cast<int32_t>(random.below(kNets)),
          1 + static_cast<int32_t>(random.below(kNodesPerNet))};
}

uint64_t key(Address a) {
  return static_cast<uint64_t>(static_cast<uint32_t>(a.net)) << 32 | static_cast<uint32_t>(a.node);
}

// The records of one area with `count` hops: a tree grown system by system
// towards this node (each new system hangs under a recent or a shallow one),
// 4 % of the systems with a second feed, a tenth of the feeds last seen more
// than a week ago.
std::vector<Record> areaRecords(Random& random, std::size_t count, uint32_t today) {
  std::vector<Address> systems{Generator::ownAddress()};
  std::unordered_set<uint64_t> taken{key(Generator::ownAddress())};
  std::vector<Record> records;
  records.reserve(count);
  auto seen = [&] {
    return today - (random.chance(0.1) ? 8 + random.below(kKeepDays - 9) : random.below(7));
  };
  while (records.size() < count) {
    if (systems.size() > 3 && random.chance(0.04)) {
      // A second feed of a system already in the tree.
      const Address other = systems[1 + random.below(static_cast<uint32_t>(systems.size() - 1))];
      const Address to = systems[random.below(static_cast<uint32_t>(systems.size()))];
      if (key(other) != key(to)) records.push_back({to, other, seen()});
      continue;
    }
    const Address from = system(random);
    if (!taken.insert(key(from)).second) continue;
    // Links of this node first, then systems under the tree's recent ones.
    const std::size_t n = systems.size();
    const std::size_t parent =
        n < 5 ? 0
        : random.chance(0.5)
            ? n - 1 - random.below(static_cast<uint32_t>(std::min<std::size_t>(n - 1, 40)))
            : random.below(static_cast<uint32_t>(std::min<std::size_t>(n, 60)));
    records.push_back({systems[parent], from, seen()});
    systems.push_back(from);
  }
  return records;
}

int usage() {
  std::fputs(
      "usage: linktrail-gen-hub --out DIR [--areas N] [--records N] [--seed N]\n"
      "                         [--today DAYNUMBER]\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string out;
  int areas = 5000;
  uint64_t total = 1200000;
  uint64_t seed = 1;
  uint32_t today = kUnixEpochDay + static_cast<uint32_t>(std::time(nullptr) / 86400);
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return usage();
    const char* value = argv[++i];
    if (arg == "--out")
      out = value;
    else if (arg == "--areas")
      areas = std::atoi(value);
    else if (arg == "--records")
      total = std::strtoull(value, nullptr, 10);
    else if (arg == "--seed")
      seed = std::strtoull(value, nullptr, 10);
    else if (arg == "--today")
      today = static_cast<uint32_t>(std::strtoul(value, nullptr, 10));
    else
      return usage();
  }
  if (out.empty() || areas <= 0) return usage();

  namespace fs = std::filesystem;
  const fs::path data = fs::absolute(fs::path(out) / "data");
  const fs::path inbound = fs::absolute(fs::path(out) / "inbound");
  fs::remove_all(data);
  fs::create_directories(data);
  fs::create_directories(inbound);

  // Sizes by rank: the n-th largest area holds about 1 / (n + 20) of the
  // weight, handed out in a shuffled order so that big areas are spread
  // over the alphabet.
  Random random(seed);
  std::vector<double> weight(static_cast<std::size_t>(areas));
  double sum = 0;
  for (int i = 0; i < areas; ++i) sum += weight[static_cast<std::size_t>(i)] = 1.0 / (i + 20);
  for (std::size_t i = weight.size(); i > 1; --i)
    std::swap(weight[i - 1], weight[random.below(static_cast<uint32_t>(i))]);

  static const char* const kGroups[] = {"FIDO",  "NET",   "RU",   "SU",
                                        "ZONE2", "LOCAL", "TECH", "FILE"};
  FILE* cfg = std::fopen((fs::path(out) / "hub.cfg").c_str(), "w");
  if (cfg == nullptr) {
    std::fprintf(stderr, "cannot write %s/hub.cfg\n", out.c_str());
    return 1;
  }
  std::fprintf(cfg,
               "; Benchmark hub with synthetic route bases (seed %llu)\n"
               "Address  %d/%d\nPktPath  %s/\nDataDir  data\nLog      hub.log\n"
               "KillPkt  No\nDefault  %d\n",
               static_cast<unsigned long long>(seed), Generator::ownAddress().net,
               Generator::ownAddress().node, inbound.c_str(), kKeepDays);
  uint64_t written = 0;
  std::size_t largest = 0;
  std::string image;
  for (int i = 0; i < areas; ++i) {
    char tag[48];
    std::snprintf(tag, sizeof tag, "%s.AREA%04d", kGroups[i % 8], i);
    std::fprintf(cfg, "AREA  %-20s  %d\n", tag, kKeepDays);
    const auto count = static_cast<std::size_t>(
        std::max(1.0, static_cast<double>(total) * weight[static_cast<std::size_t>(i)] / sum));
    const std::vector<Record> records = areaRecords(random, count, today);
    image.clear();
    for (const Record& r : records) {
      put32(static_cast<uint32_t>(r.to.net), &image);
      put32(static_cast<uint32_t>(r.to.node), &image);
      put32(static_cast<uint32_t>(r.from.net), &image);
      put32(static_cast<uint32_t>(r.from.node), &image);
      put32(r.lastSeen, &image);
    }
    const fs::path base = data / (std::string(tag) + ".ptb");
    FILE* file = std::fopen(base.c_str(), "wb");
    if (file == nullptr || std::fwrite(image.data(), 1, image.size(), file) != image.size() ||
        std::fclose(file) != 0) {
      std::fprintf(stderr, "cannot write %s\n", base.c_str());
      return 1;
    }
    written += records.size();
    largest = std::max(largest, records.size());
  }
  std::fclose(cfg);
  std::printf("%d areas, %llu records, largest area %zu records, in %s\n", areas,
              static_cast<unsigned long long>(written), largest, out.c_str());
  return 0;
}

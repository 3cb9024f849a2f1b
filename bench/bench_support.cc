#include "bench_support.h"

#include <filesystem>
#include <set>
#include <tuple>

#include "corpus.h"

namespace linktrail::bench {

ScratchDir::ScratchDir() {
  namespace fs = std::filesystem;
  for (unsigned i = 0;; ++i) {
    const fs::path dir = fs::temp_directory_path() / ("linktrail-bench-" + std::to_string(i));
    if (fs::create_directory(dir)) {
      path_ = dir.string();
      break;
    }
  }
  dataDir_ = path_ + "\\";
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::vector<link> sampleRecords(std::size_t n, uint32_t day, uint64_t seed) {
  corpus::Random random(seed);
  std::set<std::tuple<int32_t, int32_t, int32_t, int32_t>> seen;
  std::vector<link> records;
  records.reserve(n);
  while (records.size() < n) {
    link r;
    r.fromNet = 400 + static_cast<int32_t>(random.below(300));
    r.fromNode = 1 + static_cast<int32_t>(random.below(500));
    r.toNet = random.chance(0.5) ? r.fromNet : 400 + static_cast<int32_t>(random.below(300));
    r.toNode = 1 + static_cast<int32_t>(random.below(500));
    r.lastSeen = day;
    if (r.toNet == r.fromNet && r.toNode == r.fromNode) continue;
    if (seen.insert({r.toNet, r.toNode, r.fromNet, r.fromNode}).second) records.push_back(r);
  }
  return records;
}

}  // namespace linktrail::bench

// Writes one packet of hostile echomail for the cost measurements of
// doc/performance.md: PATH lines whose hops all crowd one stretch of the hop
// table ("crowd"), the same number of hops between random systems ("random"),
// or a chain of systems in ascending order that the report draws as one deep
// branch ("chain"). Every message is of the area HOSTILE and ends at this
// node, 5020/1.
//
//   linktrail-gen-hostile crowd|random|chain HOPS FILE
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/hop_index.h"
#include "corpus.h"

namespace {

using linktrail::HopIndex;
using linktrail::NodeAddress;

constexpr std::size_t kPathBytes = 3000;  // of PATH text per message, under the route text

void putWord(std::string* out, unsigned value) {
  out->push_back(static_cast<char>(value & 0xFF));
  out->push_back(static_cast<char>(value >> 8 & 0xFF));
}

std::string packetHeader() {
  std::string out;
  for (const unsigned value : {1u, 1u, 2026u, 0u, 1u, 0u, 0u, 0u, 0u, 2u, 5020u, 5020u})
    putWord(&out, value);
  out.resize(58, '\0');
  return out;
}

void putMessage(std::string* out, const std::string& path) {
  for (const unsigned value : {2u, 2u, 1u, 5020u, 5020u, 0u, 0u}) putWord(out, value);
  const char dateTime[20] = "01 Jan 26  00:00:00";
  out->append(dateTime, sizeof dateTime);
  out->append("All", 4).append("Sysop", 6).append("Hostile", 8);
  out->append("AREA:HOSTILE\rHello\r--- \rSEEN-BY: 5020/1\r\x01PATH: ").append(path);
  out->append("\r", 2);  // and the text's terminating zero
}

std::string text(const NodeAddress& a) {
  return std::to_string(a.net) + "/" + std::to_string(a.node);
}

// The systems of one long route, in PATH order. "crowd" finds each next
// system by trying random ones until the hop from the one before lands in the
// stretch of slots already taken, as a peer that knows the table's hash can.
std::vector<NodeAddress> systems(const std::string& mode, std::size_t hops, std::size_t slots) {
  linktrail::corpus::Random random(0x5eed);
  auto any = [&] {
    return NodeAddress{static_cast<int32_t>(random.below(65535) + 1),
                       static_cast<int32_t>(random.below(65536))};
  };
  std::vector<NodeAddress> route{{100, 1}};
  const std::size_t start = slots / 3;
  std::size_t crowded = 1;  // slots from `start` on that the crowd fills
  while (route.size() <= hops) {
    if (mode == "chain") {
      const std::size_t i = route.size();
      route.push_back({static_cast<int32_t>(100 + i / 60000), static_cast<int32_t>(1 + i % 60000)});
    } else if (mode == "random") {
      route.push_back(any());
    } else {
      NodeAddress next = any();
      while (((HopIndex::hashOf(route.back(), next) - start) & (slots - 1)) >= crowded)
        next = any();
      route.push_back(next);
      ++crowded;
    }
  }
  return route;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: linktrail-gen-hostile crowd|random|chain HOPS FILE\n");
    return 1;
  }
  const std::string mode = argv[1];
  const std::size_t hops = std::strtoul(argv[2], nullptr, 10);
  // The table the scan ends with: twice the records (the hops and a hop to
  // this node per message), in a power of two.
  std::size_t slots = 16;
  while (slots < (hops + hops / 200 + 16) * 2) slots *= 2;
  const std::vector<NodeAddress> route = systems(mode, hops, slots);

  std::string out = packetHeader();
  // Consecutive messages share their boundary system, so every hop of the
  // long route is in one of them. A chain runs towards this node, so its
  // messages come in the order of their systems.
  std::size_t from = 0;
  while (from + 1 < route.size()) {
    std::string path;
    std::size_t i = from;
    for (; i < route.size() && path.size() < kPathBytes; ++i)
      path.append(text(route[i])).append(" ");
    path.pop_back();
    if (mode == "chain") {
      // A descending piece: the higher systems feed the lower ones.
      path.clear();
      for (std::size_t j = i; j-- > from;) path.append(text(route[j])).append(j > from ? " " : "");
    }
    putMessage(&out, path);
    from = i - 1;
  }
  out.append(2, '\0');
  FILE* file = std::fopen(argv[3], "wb");
  if (file == nullptr || std::fwrite(out.data(), 1, out.size(), file) != out.size() ||
      std::fclose(file) != 0) {
    std::fprintf(stderr, "cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}

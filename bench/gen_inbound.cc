// Writes a synthetic inbound for the benchmarks: DIR/inbound/*.pkt and a
// configuration DIR/bench.cfg that names most of its areas (the rest are met
// as new areas). The same options always give the same bytes.
//
//   linktrail-gen-inbound --out DIR [--packets N] [--size BYTES[K|M|G]]
//                         [--seed N] [--nodes N] [--areas N] [--routes trees|feed|random]
//
// --routes feed is a hub's feed tree of 2,000 systems under four links (give
// --nodes 2004); --routes random draws every route at random.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "corpus.h"

namespace {

using linktrail::corpus::Generator;
using linktrail::corpus::Options;

uint64_t parseSize(const char* text) {
  char* end = nullptr;
  uint64_t value = std::strtoull(text, &end, 10);
  switch (*end) {
    case 'G':
      value <<= 10;
      [[fallthrough]];
    case 'M':
      value <<= 10;
      [[fallthrough]];
    case 'K':
      value <<= 10;
      break;
    default:
      break;
  }
  return value;
}

int usage() {
  std::fputs(
      "usage: linktrail-gen-inbound --out DIR [--packets N] [--size BYTES[K|M|G]]\n"
      "                             [--seed N] [--nodes N] [--areas N]\n"
      "                             [--routes trees|feed|random]\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::string out;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return usage();
    const char* value = argv[++i];
    if (arg == "--out")
      out = value;
    else if (arg == "--packets")
      options.packets = std::atoi(value);
    else if (arg == "--size")
      options.totalBytes = parseSize(value);
    else if (arg == "--seed")
      options.seed = std::strtoull(value, nullptr, 10);
    else if (arg == "--nodes")
      options.nodes = std::atoi(value);
    else if (arg == "--areas")
      options.areas = std::atoi(value);
    else if (arg == "--routes" && std::strcmp(value, "trees") == 0)
      options.routes = linktrail::corpus::Routes::kTrees;
    else if (arg == "--routes" && std::strcmp(value, "feed") == 0)
      options.routes = linktrail::corpus::Routes::kFeedTree;
    else if (arg == "--routes" && std::strcmp(value, "random") == 0)
      options.routes = linktrail::corpus::Routes::kRandom;
    else
      return usage();
  }
  if (out.empty() || options.packets < 0) return usage();

  namespace fs = std::filesystem;
  const fs::path inbound = fs::absolute(fs::path(out) / "inbound");
  fs::create_directories(inbound);
  for (const auto& entry : fs::directory_iterator(inbound))
    if (entry.path().extension() == ".pkt") fs::remove(entry.path());

  Generator generator(options);
  const std::vector<std::size_t> sizes = generator.packetSizes();
  std::string packet;
  uint64_t total = 0;
  std::size_t largest = 0;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    packet.clear();
    generator.packet(&packet, sizes[i]);
    char name[32];
    std::snprintf(name, sizeof name, "%08x.pkt",
                  static_cast<unsigned>((options.seed * 0x9E3779B1u + i) & 0xFFFFFFFFu));
    FILE* file = std::fopen((inbound / name).c_str(), "wb");
    if (file == nullptr || std::fwrite(packet.data(), 1, packet.size(), file) != packet.size() ||
        std::fclose(file) != 0) {
      std::fprintf(stderr, "cannot write %s\n", (inbound / name).c_str());
      return 1;
    }
    total += packet.size();
    largest = std::max(largest, packet.size());
  }

  const fs::path cfg = fs::path(out) / "bench.cfg";
  FILE* file = std::fopen(cfg.c_str(), "w");
  if (file == nullptr) {
    std::fprintf(stderr, "cannot write %s\n", cfg.c_str());
    return 1;
  }
  std::fprintf(file,
               "; Benchmark node with a synthetic inbound (seed %llu)\n"
               "Address  %d/%d\nPktPath  %s/\nDataDir  data\nLog      bench.log\n"
               "KillPkt  No\nDefault  30\n",
               static_cast<unsigned long long>(options.seed), Generator::ownAddress().net,
               Generator::ownAddress().node, inbound.c_str());
  // Every twentieth area is left out: the scan meets it as a new area.
  const auto& tags = generator.areaTags();
  for (std::size_t i = 0; i < tags.size(); ++i)
    if (i % 20 != 19) std::fprintf(file, "AREA  %-30s  30\n", tags[i].c_str());
  std::fclose(file);

  std::printf("%zu packets, %llu bytes, largest %zu bytes, %zu areas in %s\n", sizes.size(),
              static_cast<unsigned long long>(total), largest, tags.size(), out.c_str());
  return 0;
}

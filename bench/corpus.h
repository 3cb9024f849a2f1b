// Synthetic inbound for the benchmarks: FTS-0001 type 2 packets of echomail
// (AREA line, kludges, body, tear line, origin, SEEN-BY and ^APATH lines as a
// tosser leaves them) routed over a fixed network, deterministic from a seed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace linktrail::corpus {

// How the routes run. kTrees: one distribution tree per link, over all
// systems. kFeedTree: a hub's feed tree of about 2,000 systems under four
// links, 15 % of them with a second feed that carries a fifth of their mail.
// kRandom: every route drawn at random from the systems, so that nearly every
// route is new.
enum class Routes { kTrees, kFeedTree, kRandom };

struct Options {
  uint64_t seed = 1;
  Routes routes = Routes::kTrees;
  int packets = 20000;
  uint64_t totalBytes = 536870912;  // 512 MiB
  int nodes = 400;
  int areas = 300;
};

struct Address {
  int32_t net = 0;
  int32_t node = 0;
};

// Small, fast and the same everywhere (the standard distributions are not).
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t next();
  // 0 .. n-1 (n >= 1).
  uint32_t below(uint32_t n);
  // 0.0 .. 1.0 (exclusive).
  double unit();
  bool chance(double p) { return unit() < p; }

 private:
  uint64_t state_;
};

class Generator {
 public:
  explicit Generator(const Options& options);

  // This node: the address every route ends in (the PATH lines do not hold it).
  static Address ownAddress() { return {5020, 1}; }
  // Area tags as the packets write them; a few are in lower case.
  const std::vector<std::string>& areaTags() const { return areaTags_; }

  // Target sizes of all packets (bytes, the whole file), summing to the total.
  std::vector<std::size_t> packetSizes();

  // Appends one whole packet file of about `bytes` (never less than one
  // message) to `out`: header, packed messages, terminating zero word.
  void packet(std::string* out, std::size_t bytes);

  // Appends one echomail message text, from "AREA:" to its last line end
  // (no terminating zero), of about `bytes`.
  void echoText(std::string* out, std::size_t bytes);

 private:
  struct Tree {
    std::vector<int> parent;  // per node index; -1 for the root
    std::vector<int> level;
    int root = 0;
  };
  struct AreaInfo {
    std::string tag;
    int link = 0;              // the tree its mail usually comes by
    std::vector<int> posters;  // node indices that write in it
  };

  void makeNetwork();
  void makeTree(Tree* tree, int root);
  void makeFeedTree();
  int pickLink(double u) const;
  void route(std::vector<int>* out, const Tree& tree, int origin, int link);
  void makeAreas();
  void makeTextPools();

  std::size_t messageSize();
  int pickArea(int link);
  void packetHeader(std::string* out, int link);
  void packedMessage(std::string* out, const std::string& text, Address from, Address to);
  void echoMessage(std::string* out, int area, int link, std::size_t bytes);
  void netmailText(std::string* out, std::size_t bytes);
  void pathLines(std::string* out, const std::vector<int>& route);
  void seenByLines(std::string* out, const std::vector<int>& route);
  void body(std::string* out, std::size_t bytes);
  std::string personName();
  std::string word();

  Options options_;
  Random random_;
  std::vector<Address> nodes_;  // the network; nodes_[0..links-1] are this node's links
  int links_ = 3;
  std::vector<Tree> trees_;      // one per link
  std::vector<int> secondFeed_;  // kFeedTree: the other upstream of a system, or -1
  std::vector<AreaInfo> areas_;
  std::vector<std::string> areaTags_;
  std::vector<double> areaWeight_;  // cumulative, by popularity
  std::vector<std::string> lines_;  // body lines
  std::vector<std::string> words_;
  std::string lastText_;  // the previous echomail text, for dupes and crossposts
  uint32_t msgId_ = 0;
};

}  // namespace linktrail::corpus

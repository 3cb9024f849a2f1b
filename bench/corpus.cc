/*
 * Generates FidoNet packets from a seed. The constructor builds the line pool, the systems with
 * their routing trees, and the areas, in that order; packet then picks a link, writes a header and
 * fills the file with messages, for which echoMessage picks an origin, lets route climb to a link
 * and turns the hops into SEEN-BY and PATH lines. These steps share random_, lastText_ and msgId_,
 * so the output depends on the order of calls as well as on the options: one extra draw shifts
 * what follows. packetSizes has a Random of its own and leaves that state alone.
 */
#include "corpus.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <set>
#include <utility>

namespace linktrail::corpus {

namespace {

// This node's links: every route ends in one of them, and each feeds its own
// areas, so an area's routes mostly form one tree. The feed tree hangs under
// one more.
constexpr int kLinks = 3;
constexpr int kFeedLinks = 4;
constexpr int kMaxLevel = 19;  // a route holds 1 + the origin's level addresses
// How many nodes sit at each level 1..19 of a distribution tree (relative).
constexpr double kLevelWeight[kMaxLevel] = {6, 10, 12, 12, 11, 10, 9, 8, 7, 6,
                                            5, 4,  3,  3,  2,  2,  2, 1, 1};
// A tosser wraps SEEN-BY and PATH lines at about this column.
constexpr std::size_t kWrapColumn = 77;

const char* const kWords[] = {
    "the",       "and",      "node",    "echo",    "mail",     "packet",  "system",  "point",
    "tosser",    "mailer",   "hub",     "link",    "route",    "area",    "message", "reply",
    "netmail",   "nodelist", "sysop",   "zone",    "net",      "uplink",  "board",   "modem",
    "line",      "call",     "poll",    "session", "archive",  "file",    "config",  "version",
    "is",        "was",      "not",     "have",    "with",     "this",    "that",    "from",
    "for",       "you",      "all",     "but",     "they",     "what",    "when",    "there",
    "can",       "will",     "would",   "about",   "which",    "their",   "some",    "other",
    "time",      "just",     "only",    "know",    "think",    "also",    "after",   "again",
    "yesterday", "tonight",  "weekend", "problem", "question", "answer",  "please",  "thanks",
    "works",     "broken",   "fixed",   "slow",    "fast",     "old",     "new",     "good",
    "really",    "maybe",    "never",   "always",  "still",    "here",    "where",   "because",
    "people",    "friend",   "year",    "day",     "night",    "week",    "hour",    "minute",
    "weather",   "rain",     "snow",    "summer",  "winter",   "city",    "road",    "train",
    "computer",  "disk",     "memory",  "program", "source",   "compile", "error",   "bug",
    "OK",        "yes",      "no",      "I",       "we",       "he",      "she",     "it",
    "my",        "your",     "our",     "his",     "her",      "said",    "wrote",   "read",
    "send",      "sent",     "get",     "got",     "make",     "made",    "take",    "see",
    "look",      "want",     "give",    "use",     "find",     "tell",    "ask",     "try",
    "leave",     "keep",     "let",     "begin",   "seem",     "help",    "show",    "hear",
    "play",      "run",      "move",    "live",    "believe",  "bring",   "happen",  "write",
    "1.5",       "2",        "10",      "100",     "33600",    "2400",    "28.8k",   "v.34",
};
const char* const kFirstNames[] = {"Alex",   "Boris",  "Dmitry", "Elena",  "Ivan", "Igor",
                                   "Kirill", "Lena",   "Maxim",  "Nikita", "Oleg", "Pavel",
                                   "Roman",  "Sergey", "Tanya",  "Victor", "Yuri", "Anna",
                                   "Mark",   "Peter",  "Jan",    "Hans",   "Olga", "Denis"};
const char* const kLastNames[] = {"Ivanov",  "Petrov",     "Sidorov",  "Smirnov",  "Kuznetsov",
                                  "Popov",   "Sokolov",    "Lebedev",  "Kozlov",   "Novikov",
                                  "Morozov", "Volkov",     "Zaitsev",  "Pavlov",   "Semenov",
                                  "Golubev", "Vinogradov", "Bogdanov", "Vorobiev", "Fedorov"};
const char* const kTagPrefixes[] = {"RU.", "SU.", "FIDO.", "N5020.", "XSU.", "MO.", "Z2.", ""};
const char* const kTagWords[] = {
    "GENERAL", "HUMOR",    "LINUX",       "OS2",    "WINDOWS", "HARDWARE", "MODEM", "SYSOP",
    "TALKS",   "MUSIC",    "BOOKS",       "MOVIES", "CARS",    "TRAVEL",   "NEWS",  "POLITICS",
    "SPORT",   "CHESS",    "PROGRAMMING", "CPP",    "PASCAL",  "ASM",      "FILES", "NODELIST",
    "ROUTING", "ECHOLIST", "TEST",        "FLAME",  "COOKING", "PHOTO",    "RADIO", "SCIENCE",
    "HISTORY", "GAMES",    "HOME",        "JOBS",   "SALE",    "WEATHER",  "CATS",  "DOGS"};
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

template <typename T, std::size_t N>
constexpr uint32_t count(const T (&)[N]) {
  return static_cast<uint32_t>(N);
}

// Stores the low byte first whatever the host's byte order: 5020 is 0x139C and goes out as 9C 13.
void appendWord(std::string* out, uint16_t value) {
  out->push_back(static_cast<char>(value & 0xFF));
  out->push_back(static_cast<char>(value >> 8));
}

__attribute__((format(printf, 2, 3))) void appendf(std::string* out, const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // vsnprintf returns the length the full text would have had, which may exceed the buffer. The
  // cap of 255 keeps append inside it, so longer text is cut; a negative result appends nothing.
  if (n > 0) out->append(text, std::min(static_cast<std::size_t>(n), sizeof text - 1));
}

// Addresses of a wrapped kludge line: within one line a node of the same net
// as the one before is written alone; every line starts with a full address.
// Addresses that do not fit into maxLines lines are left out.
void wrappedAddresses(std::string* out, const char* keyword, const std::vector<Address>& list,
                      std::size_t maxLines) {
  std::size_t lines = 1;
  std::size_t start = out->size();
  out->append(keyword);
  bool fresh = true;
  int32_t lastNet = -1;
  for (const Address& a : list) {
    char item[32];
    int n = !fresh && a.net == lastNet ? std::snprintf(item, sizeof item, " %d", a.node)
                                       : std::snprintf(item, sizeof item, " %d/%d", a.net, a.node);
    // The width test uses the item as it would stand on the current line. After a wrap it has to
    // be printed again with its net, as a short " 52" at the start of a line would have no net to
    // refer to.
    if (!fresh && out->size() - start + static_cast<std::size_t>(n) > kWrapColumn) {
      out->push_back('\r');
      if (lines == maxLines) return;
      ++lines;
      start = out->size();
      out->append(keyword);
      n = std::snprintf(item, sizeof item, " %d/%d", a.net, a.node);
    }
    out->append(item, static_cast<std::size_t>(n));
    fresh = false;
    lastNet = a.net;
  }
  out->push_back('\r');
}

}  // namespace

uint64_t Random::next() {
  // splitmix64
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Scales the upper 32 bits to the range by a multiply and shift instead of a remainder: an upper
// half of 0x80000000 with n = 300 gives 150. It uses one draw whatever n is.
uint32_t Random::below(uint32_t n) {
  return static_cast<uint32_t>(((next() >> 32) * static_cast<uint64_t>(n)) >> 32);
}

// Takes the top 53 bits, as many as a double holds exactly, and divides by 2^53, so the largest
// result is just below 1. chance(1.0) is therefore always true and chance(0) always false.
double Random::unit() {
  return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0);
}

// The node floor of links_ + 20 gives each of the 19 levels at least one system, which the tree
// builders need because they draw parents from the level above. links_ has to be set before it,
// and makeAreas reads the trees that makeNetwork leaves.
Generator::Generator(const Options& options) : options_(options), random_(options.seed) {
  if (options_.routes == Routes::kFeedTree) links_ = kFeedLinks;
  options_.nodes = std::max(options_.nodes, links_ + kMaxLevel + 1);
  options_.areas = std::max(options_.areas, 1);
  makeTextPools();
  makeNetwork();
  makeAreas();
}

void Generator::makeTextPools() {
  for (const char* w : kWords) words_.emplace_back(w);
  lines_.reserve(4096);
  for (int i = 0; i < 4096; ++i) {
    const std::size_t length = 20 + random_.below(59);
    std::string line;
    while (line.size() < length) {
      if (!line.empty()) line.push_back(' ');
      std::string w = word();
      if (line.empty() && !w.empty() && w[0] >= 'a' && w[0] <= 'z')
        w[0] = static_cast<char>(w[0] - 'a' + 'A');
      line += w;
    }
    if (random_.chance(0.3)) line += random_.chance(0.5) ? "." : "?";
    lines_.push_back(std::move(line));
  }
}

std::string Generator::word() {
  return words_[random_.below(static_cast<uint32_t>(words_.size()))];
}

std::string Generator::personName() {
  return std::string(kFirstNames[random_.below(count(kFirstNames))]) + " " +
         kLastNames[random_.below(count(kLastNames))];
}

void Generator::makeNetwork() {
  // nets[0] is 5020, the net of this node. Systems that are not local draw from index 1 up, so
  // they never land in it.
  std::vector<int32_t> nets = {5020};
  std::set<int32_t> usedNets = {5020};
  while (nets.size() < 30) {
    const int32_t net = 400 + static_cast<int32_t>(random_.below(5700));
    if (usedNets.insert(net).second) nets.push_back(net);
  }
  std::set<std::pair<int32_t, int32_t>> used = {{ownAddress().net, ownAddress().node}};
  while (nodes_.size() < static_cast<std::size_t>(options_.nodes)) {
    // The links are this node's neighbours in its own net.
    const bool local = nodes_.size() < static_cast<std::size_t>(links_) || random_.chance(0.25);
    const int32_t net =
        local ? 5020 : nets[1 + random_.below(static_cast<uint32_t>(nets.size() - 1))];
    const int32_t node = 1 + static_cast<int32_t>(random_.below(random_.chance(0.7) ? 200 : 9999));
    if (used.insert({net, node}).second) nodes_.push_back({net, node});
  }
  if (options_.routes == Routes::kFeedTree) {
    makeFeedTree();
    return;
  }
  trees_.resize(kLinks);
  for (int k = 0; k < kLinks; ++k) makeTree(&trees_[static_cast<std::size_t>(k)], k);
}

// One tree over all systems with the links at its top; trees_[k] is the part
// under link k (the levels of the other systems are 0 there, so that none of
// them is picked as a poster of link k's areas).
void Generator::makeFeedTree() {
  const std::size_t n = nodes_.size();
  Tree all;
  all.parent.assign(n, -1);
  all.level.assign(n, 0);
  std::vector<int> root(n, 0);
  double total = 0;
  for (double w : kLevelWeight) total += w;
  std::vector<std::vector<int>> atLevel(kMaxLevel + 1);
  for (int k = 0; k < links_; ++k) {
    atLevel[0].push_back(k);
    root[static_cast<std::size_t>(k)] = k;
  }
  for (int i = links_; i < static_cast<int>(n); ++i) {
    // The first 19 systems after the links take levels 1 to 19 in turn, so no level is empty when
    // a parent is drawn from it.
    int level = std::min(i - links_ + 1, kMaxLevel);
    if (i - links_ >= kMaxLevel) {
      // A weighted draw: u is reduced by one level's weight after another until it falls inside
      // one. The weights add up to 114; u = 20 loses 6, then 10, and the remaining 4 is under 12,
      // so the level is 3. The test against kMaxLevel stops rounding from running past the table.
      double u = random_.unit() * total;
      level = 1;
      while (level < kMaxLevel && u >= kLevelWeight[level - 1]) u -= kLevelWeight[level++ - 1];
    }
    const auto& up = atLevel[static_cast<std::size_t>(level - 1)];
    const int parent = up[random_.below(static_cast<uint32_t>(up.size()))];
    all.parent[static_cast<std::size_t>(i)] = parent;
    all.level[static_cast<std::size_t>(i)] = level;
    root[static_cast<std::size_t>(i)] = root[static_cast<std::size_t>(parent)];
    atLevel[static_cast<std::size_t>(level)].push_back(i);
  }
  secondFeed_.assign(n, -1);
  for (int i = links_; i < static_cast<int>(n); ++i) {
    const int level = all.level[static_cast<std::size_t>(i)];
    // Level 1 is left out because its feed would be a link. The second feed sits one level up,
    // like the parent, so a climb through it is equally long and still ends at a link. A draw that
    // hits the parent leaves -1.
    if (level < 2 || !random_.chance(0.15)) continue;
    const auto& up = atLevel[static_cast<std::size_t>(level - 1)];
    const int other = up[random_.below(static_cast<uint32_t>(up.size()))];
    if (other != all.parent[static_cast<std::size_t>(i)])
      secondFeed_[static_cast<std::size_t>(i)] = other;
  }
  // Every copy keeps the full parent array and has just its levels blanked below, so route can
  // still climb from a second feed that hangs under another link.
  trees_.assign(static_cast<std::size_t>(links_), all);
  for (int k = 0; k < links_; ++k) {
    Tree& tree = trees_[static_cast<std::size_t>(k)];
    tree.root = k;
    for (std::size_t i = 0; i < n; ++i)
      if (root[i] != k) tree.level[i] = 0;
  }
}

// u is compared with running totals: the shares are 40, 30, 20 and 10 % with four links, and 50,
// 30 and 20 % with three. u = 0.75 gives link 2 in the first case and link 1 in the second.
int Generator::pickLink(double u) const {
  if (links_ == kFeedLinks) return u < 0.4 ? 0 : u < 0.7 ? 1 : u < 0.9 ? 2 : 3;
  return u < 0.5 ? 0 : u < 0.8 ? 1 : 2;
}

// The systems a message from `origin` passed, the origin first and a link of
// this node last.
void Generator::route(std::vector<int>* out, const Tree& tree, int origin, int link) {
  out->clear();
  if (options_.routes == Routes::kRandom) {
    // 3 to 20 hops: the origin, systems drawn at random, the link.
    const uint32_t length = 3 + random_.below(18);
    out->push_back(origin);
    // The + 1 leaves room for the link pushed last. No system appears twice, and the constructor's
    // floor of 23 nodes leaves enough of them to fill the longest route of 20.
    while (out->size() + 1 < length) {
      const int n = static_cast<int>(random_.below(static_cast<uint32_t>(nodes_.size())));
      if (n != link && std::find(out->begin(), out->end(), n) == out->end()) out->push_back(n);
    }
    out->push_back(link);
    return;
  }
  int n = origin;
  // Only the origin may use its second feed; from there on the climb follows the parents. The
  // origin is pushed here because the loop below then starts at the other feed. An origin at level
  // 5 gives 6 systems either way.
  if (options_.routes == Routes::kFeedTree && secondFeed_[static_cast<std::size_t>(n)] >= 0 &&
      random_.chance(0.2)) {
    out->push_back(n);
    n = secondFeed_[static_cast<std::size_t>(n)];
  }
  for (; n >= 0; n = tree.parent[static_cast<std::size_t>(n)]) out->push_back(n);
}

void Generator::makeTree(Tree* tree, int root) {
  const std::size_t n = nodes_.size();
  tree->root = root;
  tree->parent.assign(n, -1);
  tree->level.assign(n, 0);
  std::vector<int> order;
  for (int i = 0; i < static_cast<int>(n); ++i)
    if (i != root) order.push_back(i);
  // A Fisher-Yates shuffle, so that each link's tree spreads the same systems over the levels in
  // its own way. The other links are ordinary systems in it.
  for (std::size_t i = order.size(); i > 1; --i)
    std::swap(order[i - 1], order[random_.below(static_cast<uint32_t>(i))]);
  double total = 0;
  for (double w : kLevelWeight) total += w;
  std::vector<std::vector<int>> atLevel(kMaxLevel + 1);
  atLevel[0].push_back(root);
  for (std::size_t i = 0; i < order.size(); ++i) {
    int level = static_cast<int>(i) + 1;  // every level gets a node first
    if (i >= kMaxLevel) {
      double u = random_.unit() * total;
      level = 1;
      while (level < kMaxLevel && u >= kLevelWeight[level - 1]) u -= kLevelWeight[level++ - 1];
    }
    tree->level[static_cast<std::size_t>(order[i])] = level;
    atLevel[static_cast<std::size_t>(level)].push_back(order[i]);
  }
  // Parents are drawn in a second pass, once every level is complete, so any system of the level
  // above can be chosen. The root keeps its -1, which ends the climb in route.
  for (int level = 1; level <= kMaxLevel; ++level) {
    const auto& up = atLevel[static_cast<std::size_t>(level - 1)];
    for (int node : atLevel[static_cast<std::size_t>(level)])
      tree->parent[static_cast<std::size_t>(node)] =
          up[random_.below(static_cast<uint32_t>(up.size()))];
  }
}

void Generator::makeAreas() {
  std::set<std::string> used;
  while (areas_.size() < static_cast<std::size_t>(options_.areas)) {
    std::string tag = kTagPrefixes[random_.below(count(kTagPrefixes))];
    tag += kTagWords[random_.below(count(kTagWords))];
    if (random_.chance(0.4)) {
      tag += random_.chance(0.5) ? "." : "_";
      tag += kTagWords[random_.below(count(kTagWords))];
    }
    if (used.size() > 200 && random_.chance(0.5)) appendf(&tag, "%u", random_.below(100));
    // Duplicates are caught before the case change below, so no two tags differ merely in case.
    if (!used.insert(tag).second) continue;
    // Some tossers write the tag in lower case; its key is the same.
    if (random_.chance(0.05))
      for (char& c : tag)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    AreaInfo area;
    area.tag = tag;
    area.link = pickLink(random_.unit());
    const Tree& tree = trees_[static_cast<std::size_t>(area.link)];
    const uint32_t posters = 3 + random_.below(58);
    // Level 2 or deeper in the tree of the area's link puts at least one system between poster and
    // link. A system may be drawn twice, which makes it a likelier origin.
    while (area.posters.size() < posters) {
      const int node = static_cast<int>(random_.below(static_cast<uint32_t>(nodes_.size())));
      if (tree.level[static_cast<std::size_t>(node)] >= 2) area.posters.push_back(node);
    }
    areaTags_.push_back(area.tag);
    areas_.push_back(std::move(area));
  }
  // Popularity falls with the index, as in a real area list: a few busy areas.
  double sum = 0;
  // areaWeight_ holds running sums for the binary search in pickArea: the first area weighs 1 and
  // the second 0.574, so the entries begin 1, 1.574. It must keep the order and length of areas_.
  for (std::size_t i = 0; i < areas_.size(); ++i) {
    sum += 1.0 / std::pow(static_cast<double>(i + 1), 0.8);
    areaWeight_.push_back(sum);
  }
}

std::vector<std::size_t> Generator::packetSizes() {
  Random sizes(options_.seed ^ 0x5A17E5u);
  std::vector<double> factor(static_cast<std::size_t>(std::max(options_.packets, 0)));
  double sum = 0;
  for (double& f : factor) {
    // Log-normal: most packets are small, a few are many times the mean.
    const double u1 = std::max(sizes.unit(), 1e-12);
    const double u2 = sizes.unit();
    const double normal = std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
    f = std::clamp(std::exp(0.8 * normal), 0.05, 25.0);
    sum += f;
  }
  std::vector<std::size_t> result;
  // Each factor takes its share of totalBytes, and the floor of 600 can lift the sum above that
  // total. With no packets the loop does not run, so a zero sum is not divided by.
  for (double f : factor)
    result.push_back(std::max<std::size_t>(
        600, static_cast<std::size_t>(static_cast<double>(options_.totalBytes) * f / sum)));
  return result;
}

// The exponent is uniform, so each doubling of the size is equally likely: a draw of 0.5 gives
// 2048 bytes, and about half the messages are smaller.
std::size_t Generator::messageSize() {
  // 0.5 to 8 KB, log-uniform: short replies are the common case.
  return static_cast<std::size_t>(512.0 * std::pow(16.0, random_.unit()));
}

int Generator::pickArea(int link) {
  for (int tries = 0; tries < 64; ++tries) {
    const double u = random_.unit() * areaWeight_.back();
    // upper_bound finds the first running sum above u: with sums of 1 and 1.574, u = 1.2 picks
    // area 1. The min guards the index should rounding bring u up to the last sum.
    const auto it = std::upper_bound(areaWeight_.begin(), areaWeight_.end(), u);
    const int area = static_cast<int>(std::min<std::ptrdiff_t>(
        it - areaWeight_.begin(), static_cast<std::ptrdiff_t>(areas_.size() - 1)));
    // Mostly the link's own areas; a few messages come by another link.
    if (areas_[static_cast<std::size_t>(area)].link == link || random_.chance(0.05)) return area;
  }
  return static_cast<int>(random_.below(static_cast<uint32_t>(areas_.size())));
}

void Generator::packetHeader(std::string* out, int link) {
  const Address from = nodes_[static_cast<std::size_t>(link)];
  const Address to = ownAddress();
  // The header goes behind whatever out already holds, so its length is measured from start. The
  // fields written come to 38 bytes, and the resize at the end adds zeros up to 58.
  const std::size_t start = out->size();
  appendWord(out, static_cast<uint16_t>(from.node));
  appendWord(out, static_cast<uint16_t>(to.node));
  appendWord(out, 2026);
  appendWord(out, static_cast<uint16_t>(random_.below(12)));      // month, 0-based
  appendWord(out, static_cast<uint16_t>(1 + random_.below(28)));  // day
  appendWord(out, static_cast<uint16_t>(random_.below(24)));
  appendWord(out, static_cast<uint16_t>(random_.below(60)));
  appendWord(out, static_cast<uint16_t>(random_.below(60)));
  appendWord(out, 0);  // baud
  appendWord(out, 2);  // packet type
  appendWord(out, static_cast<uint16_t>(from.net));
  appendWord(out, static_cast<uint16_t>(to.net));
  out->push_back('\xFE');  // product code: none registered
  out->push_back('\0');    // serial number
  out->append(8, '\0');    // password
  appendWord(out, 2);      // zones
  appendWord(out, 2);
  out->resize(start + 58, '\0');
}

// Writes a fixed part of 34 bytes, seven words and the 20-byte date, then four strings that each
// end in a zero byte. text must hold no zero byte itself, as a reader would take it for the end.
void Generator::packedMessage(std::string* out, const std::string& text, Address from, Address to) {
  appendWord(out, 2);
  appendWord(out, static_cast<uint16_t>(from.node));
  appendWord(out, static_cast<uint16_t>(to.node));
  appendWord(out, static_cast<uint16_t>(from.net));
  appendWord(out, static_cast<uint16_t>(to.net));
  appendWord(out, 0);  // attributes
  appendWord(out, 0);  // cost
  char date[20];
  std::snprintf(date, sizeof date, "%02u %s %02u  %02u:%02u:%02u", 1 + random_.below(28),
                kMonths[random_.below(12)], 26u, random_.below(24), random_.below(60),
                random_.below(60));
  out->append(date, 20);  // 19 characters and the zero
  out->append(random_.chance(0.4) ? std::string("All") : personName());
  out->push_back('\0');
  out->append(personName());
  out->push_back('\0');
  std::string subject = random_.chance(0.5) ? "Re: " : "";
  for (uint32_t i = 1 + random_.below(5); i > 0; --i) {
    if (!subject.empty() && subject.back() != ' ') subject.push_back(' ');
    subject += word();
  }
  out->append(subject, 0, 71);
  out->push_back('\0');
  out->append(text);
  out->push_back('\0');
}

void Generator::body(std::string* out, std::size_t bytes) {
  // The target counts from the current size, as out already holds the start of the message. It is
  // checked before each line is added, so the result can pass it by one line and the blank lines
  // after it.
  const std::size_t end = out->size() + bytes;
  while (out->size() < end) {
    if (random_.chance(0.25)) {
      // A quoted block with the initials of the one replied to.
      char quote[8];
      std::snprintf(quote, sizeof quote, " %c%c> ", 'A' + random_.below(26),
                    'A' + random_.below(26));
      for (uint32_t i = 1 + random_.below(4); i > 0 && out->size() < end; --i) {
        out->append(quote);
        out->append(lines_[random_.below(static_cast<uint32_t>(lines_.size()))]);
        out->push_back('\r');
      }
      out->push_back('\r');
    }
    for (uint32_t i = 1 + random_.below(6); i > 0 && out->size() < end; --i) {
      out->append(lines_[random_.below(static_cast<uint32_t>(lines_.size()))]);
      out->push_back('\r');
    }
    out->push_back('\r');
  }
}

// Three lines hold any route: the longest item, such as " 6099/9999", has 10 characters, so 7 fit
// behind the 6 of the keyword within 77 columns. That makes 21 in all, and a route has at most 20
// systems.
void Generator::pathLines(std::string* out, const std::vector<int>& route) {
  std::vector<Address> list;
  for (int n : route) list.push_back(nodes_[static_cast<std::size_t>(n)]);
  wrappedAddresses(out, "\001PATH:", list, 3);
}

void Generator::seenByLines(std::string* out, const std::vector<int>& route) {
  // The systems that got the message: its route, this node, and as many
  // others as the one to six lines hold.
  std::set<std::pair<int32_t, int32_t>> seen;
  for (int n : route)
    seen.insert(
        {nodes_[static_cast<std::size_t>(n)].net, nodes_[static_cast<std::size_t>(n)].node});
  seen.insert({ownAddress().net, ownAddress().node});
  const uint32_t lines = 1 + random_.below(6);
  while (seen.size() < lines * 12 - 6) {
    const Address a = nodes_[random_.below(static_cast<uint32_t>(nodes_.size()))];
    seen.insert({a.net, a.node});
  }
  std::vector<Address> list;
  // The set yields its entries sorted by net and node, so systems of one net stand together and
  // wrappedAddresses can leave out the repeated net.
  for (const auto& [net, node] : seen) list.push_back({net, node});
  wrappedAddresses(out, "SEEN-BY:", list, 6);
}

void Generator::echoMessage(std::string* out, int area, int link, std::size_t bytes) {
  const AreaInfo& info = areas_[static_cast<std::size_t>(area)];
  std::string text;
  // Both kinds of repeat need an earlier text and keep its MSGID, while packedMessage still draws
  // a new date, names and subject. A crosspost keeps everything from the first carriage return on,
  // which swaps just the AREA line.
  if (!lastText_.empty() && random_.chance(0.02)) {
    text = lastText_;  // the same message once more: a dupe
  } else if (!lastText_.empty() && random_.chance(0.01)) {
    // Crossposted: another area, the rest of the text the same.
    text = "AREA:" + info.tag + lastText_.substr(lastText_.find('\r'));
  } else {
    const Tree& tree = trees_[static_cast<std::size_t>(link)];
    // The smaller of two draws favours posters early in the list: with 10 posters the first is
    // picked 19 % of the time and the last 1 %.
    int origin = info.posters[std::min(random_.below(static_cast<uint32_t>(info.posters.size())),
                                       random_.below(static_cast<uint32_t>(info.posters.size())))];
    // pickArea can return an area of another link, whose posters may sit too high in this link's
    // tree or outside it. Such an origin is replaced by a random system at level 2 or deeper.
    while (tree.level[static_cast<std::size_t>(origin)] < 2)
      origin = static_cast<int>(random_.below(static_cast<uint32_t>(nodes_.size())));
    std::vector<int> route;
    this->route(&route, tree, origin, link);
    const Address from = nodes_[static_cast<std::size_t>(origin)];

    // The tail is built ahead of the text because its length is needed to size the body.
    std::string tail = "\r--- BenchEdit 1." + std::to_string(random_.below(10)) + "\r * Origin: ";
    for (uint32_t i = 2 + random_.below(4); i > 0; --i) tail += word() + " ";
    appendf(&tail, "(2:%d/%d)\r", from.net, from.node);
    seenByLines(&tail, route);
    pathLines(&tail, route);

    text = "AREA:" + info.tag + "\r";
    // The multiplier is odd, so ids do not repeat until the 32-bit counter wraps. netmailText
    // takes its ids from the same counter.
    appendf(&text, "\001MSGID: 2:%d/%d %08x\r", from.net, from.node, ++msgId_ * 2654435761u);
    if (random_.chance(0.4)) {
      const Address to = nodes_[random_.below(static_cast<uint32_t>(nodes_.size()))];
      appendf(&text, "\001REPLY: 2:%d/%d %08x\r", to.net, to.node, random_.below(0xFFFFFFFFu));
    }
    if (random_.chance(0.25)) appendf(&text, "\001PID: BenchEdit 1.%u\r", random_.below(10));
    if (random_.chance(0.7)) appendf(&text, "\001TID: GenTosser 2.%u\r", random_.below(10));
    if (random_.chance(0.8)) text += "\001CHRS: CP866 2\r";
    if (random_.chance(0.5))
      text += random_.chance(0.5) ? "Hello All!\r\r" : "Hi " + personName() + "!\r\r";
    if (random_.chance(0.005))
      text += "  SEEN-BY: 5020/1 52\rPATH: 5020/52 1\r";  // quoted, not kludges
    const std::size_t fixed = text.size() + tail.size();
    // Comparing before subtracting avoids unsigned wraparound: with bytes = 600, a fixed part of
    // 500 leaves 100 for the body, and one of 700 falls back to 40.
    body(&text, bytes > fixed + 40 ? bytes - fixed : 40);
    text += tail;
  }
  packedMessage(out, text, nodes_[static_cast<std::size_t>(link)], ownAddress());
  lastText_ = std::move(text);
}

void Generator::netmailText(std::string* out, std::size_t bytes) {
  const Address from = nodes_[random_.below(static_cast<uint32_t>(nodes_.size()))];
  appendf(out, "\001INTL 2:%d/%d 2:%d/%d\r", ownAddress().net, ownAddress().node, from.net,
          from.node);
  appendf(out, "\001MSGID: 2:%d/%d %08x\r", from.net, from.node, ++msgId_ * 2654435761u);
  out->append("\001TID: GenTosser 2.1\rHello ");
  out->append(personName());
  out->append("!\r\r");
  body(out, bytes);
  out->append("\r--- BenchEdit 1.0\r\001Via 2:5020/52 @20261222.120000 GenTosser 2.1\r");
}

void Generator::echoText(std::string* out, std::size_t bytes) {
  const int link = static_cast<int>(random_.below(static_cast<uint32_t>(links_)));
  // The packed form is thrown away and the bare text taken from lastText_. The call moves the
  // shared state on, so packets made later differ from those made without it.
  std::string packed;
  echoMessage(&packed, pickArea(link), link, bytes);
  out->append(lastText_);
}

void Generator::packet(std::string* out, std::size_t bytes) {
  const std::size_t start = out->size();
  const int link = pickLink(random_.unit());
  packetHeader(out, link);
  const Address from = nodes_[static_cast<std::size_t>(link)];
  if (random_.chance(0.03)) {
    // A packet of netmail only: the walk ends at its first message.
    for (uint32_t i = 1 + random_.below(3); i > 0; --i) {
      std::string text;
      netmailText(&text, messageSize());
      packedMessage(out, text, from, ownAddress());
    }
  } else {
    do {
      const std::size_t used = out->size() - start;
      std::size_t size = messageSize();
      // A drawn size that would overrun is cut to what is left, less 200 bytes: with bytes = 3000
      // and used = 1000, a draw of 2500 becomes 1800. With 712 bytes or fewer left the size is
      // 512, so the first message is written however small bytes is.
      if (used + size + 200 > bytes) size = bytes > used + 712 ? bytes - used - 200 : 512;
      echoMessage(out, pickArea(link), link, size);
    } while (out->size() - start + 712 < bytes);
    // Netmail packed behind the echomail of the same link.
    if (random_.chance(0.05)) {
      // This message comes on top of the loop's budget, so the file can pass bytes by its length.
      std::string text;
      netmailText(&text, 300);
      packedMessage(out, text, from, ownAddress());
    }
  }
  out->append(2, '\0');
}

}  // namespace linktrail::corpus

#include "views/nodelist.h"

#include <cstddef>
#include <vector>

#include "lib/ascii.h"

namespace linktrail {

namespace {

uint64_t addressKey(NodeAddress a) {
  return (uint64_t{static_cast<uint32_t>(a.net)} << 32) | static_cast<uint32_t>(a.node);
}

std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out(1);
  for (const char c : line) {
    if (c == ',')
      out.emplace_back();
    else
      out.back() += c == '_' ? ' ' : c;
  }
  return out;
}

// A nodelist number: decimal digits only, as the format writes them.
bool number(const std::string& text, int32_t* value) {
  if (text.empty() || text.size() > 9) return false;
  int32_t n = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  *value = n;
  return true;
}

enum class Kind { Zone, Region, Host, Node, Unknown };

Kind kindOf(const std::string& keyword) {
  if (keyword.empty()) return Kind::Node;
  struct Named {
    const char* text;
    Kind kind;
  };
  static constexpr Named kKinds[] = {
      {"Zone", Kind::Zone}, {"Region", Kind::Region}, {"Host", Kind::Host}, {"Hub", Kind::Node},
      {"Pvt", Kind::Node},  {"Hold", Kind::Node},     {"Down", Kind::Node},
  };
  for (const Named& k : kKinds)
    if (equalNoCase(keyword, k.text)) return k.kind;
  return Kind::Unknown;
}

}  // namespace

bool Nodelist::parse(const std::string& text, NodeAddress own, int32_t ownZone,
                     std::string* error) {
  entries_.clear();
  zone_ = ownZone;
  struct Line {
    int32_t zone;
    NodeAddress address;
    NodelistEntry entry;
  };
  std::vector<Line> listed;
  int32_t zone = 0;
  int32_t net = 0;
  std::size_t lineNumber = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The end-of-file mark of DOS-era distributions.
    if (!line.empty() && line[0] == '\x1A') break;
    if (line.empty() || line[0] == ';') continue;
    const std::vector<std::string> f = fields(line);
    const Kind kind = kindOf(f[0]);
    int32_t n = 0;
    if (kind == Kind::Unknown || f.size() < 4 || !number(f[1], &n)) {
      *error = "line " + std::to_string(lineNumber) + " is not a nodelist entry";
      entries_.clear();
      return false;
    }
    NodeAddress address;
    switch (kind) {
      case Kind::Zone:
        zone = net = n;
        address = {n, 0};
        break;
      case Kind::Region:
      case Kind::Host:
        net = n;
        address = {n, 0};
        break;
      default:
        address = {net, n};
        break;
    }
    listed.push_back(Line{zone, address, NodelistEntry{f[2], f[3]}});
  }
  if (zone_ == 0)
    for (const Line& l : listed)
      if (l.address == own) {
        zone_ = l.zone;
        break;
      }
  for (Line& l : listed) {
    auto [it, added] = entries_.try_emplace(addressKey(l.address), Listed{l.zone, l.entry});
    if (!added && it->second.zone != zone_ && l.zone == zone_)
      it->second = Listed{l.zone, std::move(l.entry)};
  }
  return true;
}

const NodelistEntry* Nodelist::find(NodeAddress address) const {
  const auto it = entries_.find(addressKey(address));
  return it == entries_.end() ? nullptr : &it->second.entry;
}

}  // namespace linktrail

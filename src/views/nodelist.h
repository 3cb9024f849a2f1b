// System names from a raw FidoNet nodelist (the distribution format: one
// system per line, "keyword,number,name,location,sysop,phone,speed,flags",
// ";" comments, Zone/Region/Host lines that open a zone or net). Only names
// and locations are kept, by net/node, one zone preferred (see `zone`), and
// only for the systems the views may show: the file is read as a stream, so
// a world nodelist costs the memory of those systems and of one line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "base/node_address.h"
#include "lib/status.h"

namespace linktrail {

// A nodelist line is some two hundred characters; one longer than this is
// no nodelist entry, and the reading stops there.
inline constexpr std::size_t kMaxNodelistLine = 16384;

struct NodelistEntry {
  std::string name;      // "_" read as a blank
  std::string location;  // likewise
};

class Nodelist {
 public:
  // A system whose entry is kept; the entries of all others are read past.
  void want(NodeAddress address);

  // Reads the nodelist `file` (named `name` in the failures) from its start.
  // `ownZone` 0 lets the nodelist choose: the first zone that lists `own`,
  // for which the file is read twice. A text that is not a nodelist fails
  // with the program's own reason ("line 3 is not a nodelist entry"), a
  // read with the system's; the list is then empty.
  Status read(FILE* file, const std::string& name, NodeAddress own, int32_t ownZone);

  // The entry of a system: the one of the chosen zone, else the one of the
  // first zone that lists it; null when none does or it was not wanted.
  const NodelistEntry* find(NodeAddress address) const;

  bool empty() const { return entries_.empty(); }
  // The entries the last read met, wanted or not.
  std::size_t listed() const { return listed_; }
  int32_t zone() const { return zone_; }

 private:
  struct Listed {
    int32_t zone = 0;
    NodelistEntry entry;
  };
  std::unordered_set<uint64_t> wanted_;
  std::unordered_map<uint64_t, Listed> entries_;
  int32_t zone_ = 0;
  std::size_t listed_ = 0;
};

}  // namespace linktrail

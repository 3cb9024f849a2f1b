// System names from a raw FidoNet nodelist (the distribution format: one
// system per line, "keyword,number,name,location,sysop,phone,speed,flags",
// ";" comments, Zone/Region/Host lines that open a zone or net). Only names
// and locations are kept, by net/node, one zone preferred (see `zone`).
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "base/node_address.h"

namespace linktrail {

struct NodelistEntry {
  std::string name;      // "_" read as a blank
  std::string location;  // likewise
};

class Nodelist {
 public:
  // Reads a nodelist's text. `ownZone` 0 lets the nodelist choose: the first
  // zone that lists `own`. False with *error set when the text is not a
  // nodelist; the list is then empty.
  bool parse(const std::string& text, NodeAddress own, int32_t ownZone, std::string* error);

  // The entry of a system: the one of the chosen zone, else the one of the
  // first zone that lists it; null when none does.
  const NodelistEntry* find(NodeAddress address) const;

  bool empty() const { return entries_.empty(); }
  int32_t zone() const { return zone_; }

 private:
  struct Listed {
    int32_t zone = 0;
    NodelistEntry entry;
  };
  std::unordered_map<uint64_t, Listed> entries_;
  int32_t zone_ = 0;
};

}  // namespace linktrail

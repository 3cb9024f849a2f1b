// Numbers for the distinct routes a run meets. Mail from one system reaches
// this node along the same systems every time, so a large inbound holds a
// few thousand different routes, each in many messages and many areas. The
// scan numbers a route's text once here; an area then marks by that number
// the routes it has recorded today (hop_index.h), and a route seen again is
// passed over without reading its addresses or touching the area's records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace linktrail {

class RouteNumbers {
 public:
  static constexpr uint32_t kNone = ~0u;
  // Bounds of the table, so that an inbound of endless different routes
  // costs no more than this: later routes get no number.
  static constexpr uint32_t kMaxRoutes = 1u << 16;
  static constexpr std::size_t kMaxText = std::size_t{4} << 20;

  // The number of a route text, from 0 in the order routes are first met;
  // kNone once the table is full.
  uint32_t numberOf(const char* text, std::size_t length);
  // Numbers given so far.
  std::size_t size() const { return count_; }

  // The hash a text is filed under; its low bits pick the first place to look.
  static uint64_t hashOf(const char* text, std::size_t length);
  // How far from that place a route is looked for and filed: texts made to
  // crowd one place cost a bounded search each, and the last ones no number.
  static constexpr std::size_t kMaxProbe = 64;

 private:
  struct Entry {
    uint64_t hash;
    uint32_t offset;  // of the text in text_
    uint32_t length;
    uint32_t number;  // + 1; 0 is an empty entry
  };
  static constexpr std::size_t kNoSlot = ~std::size_t{0};
  // An empty entry near the hash's place, or kNoSlot.
  std::size_t freeSlot(uint64_t hash) const;
  void grow();

  std::vector<Entry> table_;
  std::string text_;  // the texts of all numbered routes, one after another
  uint32_t count_ = 0;
};

}  // namespace linktrail

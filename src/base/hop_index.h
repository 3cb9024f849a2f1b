// Where each hop sits in an area's records: an open-addressing table of record
// positions keyed by the hop's four numbers. A busy area holds thousands of
// hops and every message brings a dozen, so the scan looks each one up here
// instead of walking the base from its newest record back. The hash is
// public, so a packet can bring addresses made to crowd one slot: a hop is
// looked for in at most kMaxProbe slots from its own, and a hop that found
// them all taken goes to an ordered map beside the table, so that every
// look-up stays bounded whatever the addresses. A slot keeps, above the
// position, as many bits of the hop's hash as the position leaves free: a
// probe reads a record only when they match, so a hop the area does not know
// yet, the common case of a day's new mail, costs the slots alone. Beside
// the table, one bit per route of the run's numbering (route_numbers.h)
// tells which routes the area has recorded today.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "base/link.h"
#include "base/node_address.h"

namespace linktrail {

class RouteNumbers;  // route_numbers.h

class HopIndex {
 public:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);
  // Slots looked at for one hop before the ordered map takes over.
  static constexpr std::size_t kMaxProbe = 32;
  using HopKey = std::pair<uint64_t, uint64_t>;  // from and to, net and node packed
  // The hash a hop is filed under; its low bits pick its first slot.
  static std::size_t hashOf(const NodeAddress& from, const NodeAddress& to);

  HopIndex() = default;
  // A copy belongs to other records: it starts empty and is built when used.
  HopIndex(const HopIndex& /*other*/) {}
  HopIndex& operator=(const HopIndex& other) {
    if (this != &other) clear();
    return *this;
  }

  // Position of the newest record of the hop from -> to, or npos. The table
  // is built again whenever the records are not the ones it was built for
  // (another length or another array); code that rewrites the addresses or
  // days of records in place must call clear().
  std::size_t find(const std::vector<link>& records, const NodeAddress& from,
                   const NodeAddress& to);
  // Hints for a find() of the same hop soon after: the first asks the memory
  // for the hop's slot, the second, called after it, for the record the slot
  // names. Neither changes what find() answers.
  void prefetchSlot(const std::vector<link>& records, const NodeAddress& from,
                    const NodeAddress& to);
  void prefetchRecord(const std::vector<link>& records, const NodeAddress& from,
                      const NodeAddress& to) const;
  // Takes in the record just appended by the caller, whose hop find() did
  // not know. Straight after that find() the record goes into the empty slot
  // the probe ended on, without probing again.
  void appended(const std::vector<link>& records);
  void clear();

  // Whether the route that `routes` numbered `number` was recorded on `day`
  // while the records stayed the ones this table follows: each hop of it then
  // has its record with that day, and recording it again changes nothing.
  bool routeRecorded(const std::vector<link>& records, const RouteNumbers& routes, uint32_t number,
                     uint32_t day) const {
    return number / 64 < recorded_.size() && (recorded_[number / 64] >> (number % 64) & 1) != 0 &&
           day == day_ && &routes == routes_ && current(records);
  }
  // Notes a route whose hops the caller has just recorded on `day`. The marks
  // take at most a word per record, so they never outgrow the base.
  void markRoute(const std::vector<link>& records, const RouteNumbers& routes, uint32_t number,
                 uint32_t day);

 private:
  // Sized for `room` records more than there are.
  void rebuild(const std::vector<link>& records, std::size_t room);
  // The records changed behind the table's back: nothing marked holds.
  void restart(const std::vector<link>& records);
  void insert(const std::vector<link>& records, std::size_t position);
  // The bits of a slot above the position, taken from the hash's high half
  // (its low bits pick the slot).
  uint32_t tagOf(uint64_t hash) const { return static_cast<uint32_t>(hash >> 32) & ~positionMask_; }
  bool current(const std::vector<link>& records) const {
    return !slots_.empty() && records.size() == indexed_ && records.data() == data_;
  }

  // Record position + 1 in the bits of positionMask_ (the table holds at most
  // half as many records as slots), the tag above; 0 is an empty slot.
  std::vector<uint32_t> slots_;
  uint32_t positionMask_ = 0;             // the position's bits: the slot count - 1
  std::map<HopKey, uint32_t> overflow_;   // position of hops whose slots were all taken
  std::size_t indexed_ = 0;               // records covered
  const link* data_ = nullptr;            // the array they were in
  std::vector<uint64_t> recorded_;        // a bit per route number of routes_
  const RouteNumbers* routes_ = nullptr;  // the numbering the marks are of
  uint32_t day_ = 0;                      // and the day they were recorded
  // Where the last find() that knew nothing ended: the empty slot and the tag
  // of its hop, kOverflow when the hop goes to the map, npos once anything
  // changed the table since. appended() checks that its record is that hop.
  static constexpr std::size_t kOverflow = npos - 1;
  std::size_t missSlot_ = npos;
  uint32_t missTag_ = 0;
  HopKey missKey_;
};

}  // namespace linktrail

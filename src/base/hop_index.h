// Where each hop sits in an area's records: an open-addressing table of record
// positions keyed by the hop's four numbers. A busy area holds thousands of
// hops and every message brings a dozen, so the scan looks each one up here
// instead of walking the base from its newest record back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/link.h"
#include "base/node_address.h"

namespace linktrail {

class HopIndex {
 public:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  HopIndex() = default;
  // A copy belongs to other records: it starts empty and is built when used.
  HopIndex(const HopIndex&) {}
  HopIndex& operator=(const HopIndex&) {
    clear();
    return *this;
  }

  // Position of the newest record of the hop from -> to, or npos. The table
  // is built again whenever the records are not the ones it was built for
  // (another length or another array); code that rewrites the addresses of
  // records in place must call clear().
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
  // not know.
  void appended(const std::vector<link>& records);
  void clear();

 private:
  void rebuild(const std::vector<link>& records);
  void insert(const std::vector<link>& records, std::size_t position);
  bool current(const std::vector<link>& records) const {
    return !slots_.empty() && records.size() == indexed_ && records.data() == data_;
  }

  std::vector<uint32_t> slots_;  // record position + 1; 0 is an empty slot
  std::size_t indexed_ = 0;      // records covered
  const link* data_ = nullptr;   // the array they were in
};

}  // namespace linktrail

// The loop a message really took: the first system its route meets twice,
// this node included (its own mail came back), read from the message's own
// PATH. The link graph of the bases keeps single hops and can only guess at a
// loop; the route shows the way one message went. Linear in the route's
// length; after the first route nothing is allocated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/node_address.h"

namespace linktrail {

class LoopFinder {
 public:
  // The route of `path` (the PATH values joined by blanks, as the walk
  // gathers them) followed by `own`, read as the route extraction reads it:
  // net compression, and the route ends at a token that names no system. A
  // system named twice in a row is one appearance. True when some system
  // appears again: `loop` gets the route from the first such system's first
  // appearance to its next one, both ends included.
  bool find(const char* path, std::size_t length, const NodeAddress& own,
            std::vector<NodeAddress>* loop);

 private:
  struct Slot {
    uint64_t key = 0;
    uint32_t stamp = 0;  // the route it belongs to; another route's is empty
    uint32_t position = 0;
  };
  // The position of the system's earlier appearance, or kNew after noting
  // this one.
  uint32_t seen(const NodeAddress& address, uint32_t position);
  // Notes the route's next system; true when it appeared before, with
  // `loop` the route from that appearance on.
  bool appear(const NodeAddress& address, std::vector<NodeAddress>* loop);

  static constexpr uint32_t kNew = 0xFFFFFFFFu;
  std::vector<Slot> slots_;
  std::vector<NodeAddress> route_;
  uint32_t stamp_ = 0;
};

}  // namespace linktrail

// The link graph: the tree of systems from which an area's mail reaches this
// node, built from the area's hops read backwards from its own address.
#pragma once

#include <cstdint>
#include <vector>

#include "base/link.h"

namespace linktrail {

class Chain {
 public:
  Chain() = default;
  Chain(int32_t net, int32_t node) : net(net), node(node) {}

  int32_t net = 0;
  int32_t node = 0;
  std::vector<Chain> children;  // ascending by net, then node
};

// Fills chain.children from the links received by the chain's system, takes
// those links out of `work`, and builds every child's subtree in turn.
void buildChain(Chain& chain, std::vector<link>& work);

}  // namespace linktrail

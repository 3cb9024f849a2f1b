// The link graph: the tree of systems from which an area's mail reaches this
// node, built from the area's hops read backwards from its own address.
#pragma once

#include <cstdint>
#include <vector>

#include "base/link.h"

namespace linktrail {

// One system of the tree with the systems that fed it. A damaged base can make
// the tree as deep as it has records, so copying and destruction walk the tree
// with a list of their own instead of recursing.
class Chain {
 public:
  Chain() = default;
  Chain(int32_t net, int32_t node) : net(net), node(node) {}
  Chain(const Chain& other);  // deep
  Chain(Chain&&) noexcept = default;
  Chain& operator=(const Chain& other);
  Chain& operator=(Chain&&) noexcept = default;
  ~Chain();

  int32_t net = 0;
  int32_t node = 0;
  std::vector<Chain> children;  // ascending by net, then node
};

// Fills chain.children (empty before) from the records of the hops that end
// at the chain's system, takes those records out of `work` (the rest keep
// their order) and builds every child's whole subtree before its next
// sibling. Each record is used at most once, so loops in the routes end.
void buildChain(Chain& chain, std::vector<link>& work);

}  // namespace linktrail

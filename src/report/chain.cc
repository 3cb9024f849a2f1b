#include "report/chain.h"

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <utility>

namespace linktrail {

Chain::Chain(const Chain& other) : net(other.net), node(other.node) {
  // Pairs of (original, copy) whose children are still to be copied. A copy's
  // children vector is filled once and never grows again, so pointers to its
  // elements stay valid.
  std::vector<std::pair<const Chain*, Chain*>> pending{{&other, this}};
  while (!pending.empty()) {
    const auto [from, to] = pending.back();
    pending.pop_back();
    to->children.reserve(from->children.size());
    for (const Chain& child : from->children) to->children.emplace_back(child.net, child.node);
    for (std::size_t i = 0; i < from->children.size(); ++i)
      pending.emplace_back(&from->children[i], &to->children[i]);
  }
}

Chain& Chain::operator=(const Chain& other) {
  if (this != &other) *this = Chain(other);
  return *this;
}

Chain::~Chain() {
  // Detach the subtree level by level, so that every element is destroyed
  // with no children of its own left.
  std::vector<Chain> pending = std::move(children);
  while (!pending.empty()) {
    Chain last = std::move(pending.back());
    pending.pop_back();
    for (Chain& child : last.children) pending.push_back(std::move(child));
    last.children.clear();
  }
}

namespace {

bool receivedBefore(const link& a, const link& b) {
  return a.toNet != b.toNet ? a.toNet < b.toNet : a.toNode < b.toNode;
}

bool sortsBefore(const Chain& a, const Chain& b) {
  return a.net != b.net ? a.net < b.net : a.node < b.node;
}

// The records of the work list grouped by receiving system, each group in
// work list order. A system that is reached takes all of its remaining
// records at once, so a group is either wholly used or wholly unused: the tree is the
// one that scanning the remaining work list for every system would give,
// without a scan of the whole list per system.
class RecordsByReceiver {
 public:
  explicit RecordsByReceiver(const std::vector<link>& work) : work_(work), used_(work.size()) {
    order_.resize(work.size());
    std::iota(order_.begin(), order_.end(), std::size_t{0});
    std::stable_sort(order_.begin(), order_.end(), [&](std::size_t a, std::size_t b) {
      return receivedBefore(work_[a], work_[b]);
    });
  }

  // Gives the chain one child per unused record of a hop to its system, in
  // ascending order, and marks those records used.
  void takeChildren(Chain& chain) {
    link probe;
    probe.toNet = chain.net;
    probe.toNode = chain.node;
    const auto [first, last] = std::equal_range(
        order_.begin(), order_.end(), probe,
        [&](const auto& a, const auto& b) { return receivedBefore(at(a), at(b)); });
    if (first == last || used_[*first]) return;
    for (auto i = first; i != last; ++i) {
      used_[*i] = true;
      chain.children.emplace_back(work_[*i].fromNet, work_[*i].fromNode);
    }
    std::sort(chain.children.begin(), chain.children.end(), sortsBefore);
  }

  // Drops the used records from the work list; the others keep their order.
  void removeUsed(std::vector<link>& work) const {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < work.size(); ++i)
      if (!used_[i]) work[kept++] = work[i];
    work.resize(kept);
  }

 private:
  static const link& at(const link& probe) { return probe; }
  const link& at(std::size_t index) const { return work_[index]; }

  const std::vector<link>& work_;
  std::vector<std::size_t> order_;  // indices into work_, by receiving system
  std::vector<bool> used_;
};

}  // namespace

void buildChain(Chain& chain, std::vector<link>& work) {
  RecordsByReceiver received(work);
  received.takeChildren(chain);
  // Depth first: each element with the index of its next child to build. The
  // stack instead of recursion keeps a long degenerate route from exhausting
  // the program's stack.
  std::vector<std::pair<Chain*, std::size_t>> open{{&chain, 0}};
  while (!open.empty()) {
    auto& [element, next] = open.back();
    if (next == element->children.size()) {
      open.pop_back();
      continue;
    }
    Chain& child = element->children[next++];
    received.takeChildren(child);
    open.emplace_back(&child, 0);
  }
  received.removeUsed(work);
}

}  // namespace linktrail

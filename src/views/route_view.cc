/*
 * Turns the link records of an area into a graph and derives from it what the views show. Systems,
 * feeds and tree places refer to each other by index into the vectors of the RouteView, so those
 * vectors must not be reordered once filled. buildRouteView collects the feeds first, and the
 * tree, the loops and the silent or doubled feeds are then worked out from them. addRecordedLoops
 * works on a finished view, laying the loops of the event file over the computed ones.
 */
#include "views/route_view.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace linktrail {

namespace {

// Net in the upper half, node in the lower. The casts to uint32_t keep a negative node from
// spreading its sign bits over the net.
uint64_t addressKey(int32_t net, int32_t node) {
  return (uint64_t{static_cast<uint32_t>(net)} << 32) | static_cast<uint32_t>(node);
}

bool sortsBefore(const NodeAddress& a, const NodeAddress& b) {
  return a.net != b.net ? a.net < b.net : a.node < b.node;
}

// Systems are numbered as they are first met. With own 5020/1 and one record from 5030/7 to it,
// systems becomes {5020/1, 5030/7}, the feed has to 0 and from 1, and feedsInto[0] holds feed 0.
void collectFeeds(RouteView& view, const std::vector<link>& records, NodeAddress own) {
  std::unordered_map<uint64_t, std::size_t> index;
  auto systemOf = [&](int32_t net, int32_t node) {
    const auto [it, added] = index.try_emplace(addressKey(net, node), view.systems.size());
    if (added) view.systems.push_back(NodeAddress{net, node});
    return it->second;
  };
  // Entered before any record so that this node is system 0 even when no record names it; the
  // tree's root relies on that.
  systemOf(own.net, own.node);
  view.feeds.reserve(records.size());
  for (const link& r : records) {
    RouteView::Feed feed;
    feed.to = systemOf(r.toNet, r.toNode);
    feed.from = systemOf(r.fromNet, r.fromNode);
    feed.lastSeen = r.lastSeen;
    view.feeds.push_back(feed);
  }
  // Sized only now, when the number of systems is final. Systems without feeds get an empty list,
  // so feedsInto can be indexed by any system.
  view.feedsInto.resize(view.systems.size());
  for (std::size_t i = 0; i < view.feeds.size(); ++i) view.feedsInto[view.feeds[i].to].push_back(i);
}

// The tree of the report: the first occurrence of a system that the depth
// first walk reaches takes all the feeds into it, in ascending order of the
// feeding systems; every later occurrence is a leaf.
void buildTree(RouteView& view) {
  std::vector<bool> taken(view.systems.size(), false);
  auto takeChildren = [&](std::size_t place) {
    const std::size_t system = view.tree[place].system;
    const std::vector<std::size_t>& into = view.feedsInto[system];
    // Tested before taken, so a system that nothing feeds is a plain leaf wherever it occurs and
    // is not marked as a repeat.
    if (into.empty()) return;
    if (taken[system]) {
      view.tree[place].repeat = true;
      return;
    }
    taken[system] = true;
    std::vector<std::size_t> order = into;
    // Stable, so several records from the same feeding system stay in record order.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return sortsBefore(view.systems[view.feeds[a].from], view.systems[view.feeds[b].from]);
    });
    std::vector<std::size_t> children;
    children.reserve(order.size());
    for (const std::size_t feed : order) {
      children.push_back(view.tree.size());
      view.tree.push_back(RouteView::Place{view.feeds[feed].from, feed, false, {}});
    }
    // The place is looked up again by index because the push_back calls above may have moved the
    // tree's storage; a reference taken earlier would dangle.
    view.tree[place].children = std::move(children);
  };
  view.tree.push_back(RouteView::Place{0, kNoFeed, false, {}});
  takeChildren(0);
  // A stack instead of recursion: a damaged base can make the tree as deep
  // as it has records.
  std::vector<std::pair<std::size_t, std::size_t>> open{{0, 0}};
  while (!open.empty()) {
    const std::size_t place = open.back().first;
    const std::size_t next = open.back().second;
    if (next == view.tree[place].children.size()) {
      open.pop_back();
      continue;
    }
    // Advanced before emplace_back below, which may move the stack's storage.
    ++open.back().second;
    const std::size_t child = view.tree[place].children[next];
    // Feeds are taken on the visit, not when the place is listed. If A and B feed this node, A
    // sorts first and B also feeds A, then B's own feeds hang under A, and the B directly below
    // the root is the repeat.
    takeChildren(child);
    open.emplace_back(child, 0);
  }
}

// Strongly connected components (Tarjan's algorithm without recursion); the
// component number of every system.
std::vector<std::size_t> components(const RouteView& view,
                                    const std::vector<std::vector<std::size_t>>& out) {
  const std::size_t n = view.systems.size();
  constexpr std::size_t kUnseen = static_cast<std::size_t>(-1);
  // order is the visit number of a system, low the smallest visit number found reachable from it
  // within its unfinished component.
  std::vector<std::size_t> order(n, kUnseen);
  std::vector<std::size_t> low(n, 0);
  std::vector<std::size_t> component(n, kUnseen);
  std::vector<std::size_t> stack;
  std::vector<std::pair<std::size_t, std::size_t>> calls;  // system, next edge
  std::size_t counter = 0;
  std::size_t components = 0;
  for (std::size_t start = 0; start < n; ++start) {
    if (order[start] != kUnseen) continue;
    calls.emplace_back(start, 0);
    order[start] = low[start] = counter++;
    stack.push_back(start);
    while (!calls.empty()) {
      const std::size_t v = calls.back().first;
      if (calls.back().second < out[v].size()) {
        const std::size_t w = out[v][calls.back().second++];
        if (order[w] == kUnseen) {
          order[w] = low[w] = counter++;
          stack.push_back(w);
          calls.emplace_back(w, 0);
        } else if (component[w] == kUnseen) {
          // Seen but without a component means w is still on the stack and can reach v. Edges into
          // a finished component are ignored, as they close no loop.
          low[v] = std::min(low[v], order[w]);
        }
        continue;
      }
      calls.pop_back();
      // Does what the return from a recursive call would do: the caller inherits the lowest number
      // its callee reached.
      if (!calls.empty()) low[calls.back().first] = std::min(low[calls.back().first], low[v]);
      // Only the first visited system of a component keeps low equal to order; all above it on the
      // stack belongs to it. With edges 0->1, 1->0 and 1->2, system 2 is closed alone as component
      // 0, then 1 and 0 together as component 1.
      if (low[v] != order[v]) continue;
      std::size_t w = kUnseen;
      do {
        w = stack.back();
        stack.pop_back();
        component[w] = components;
      } while (w != v);
      ++components;
    }
  }
  return component;
}

// Lists the simple cycles of the loop feeds, each from its lowest numbered
// system; stops at kMaxListedLoops loops or kLoopSearchSteps steps.
void listLoops(RouteView& view, const std::vector<std::vector<std::size_t>>& loopOut) {
  // Counted over all starts together, so the limit bounds the whole search and not just one start.
  std::size_t steps = 0;
  std::vector<bool> onPath(view.systems.size(), false);
  for (std::size_t start = 0; start < view.systems.size(); ++start) {
    if (loopOut[start].empty()) continue;
    // path and next grow and shrink together; next holds, for each system on the path, the edge to
    // try next.
    std::vector<std::size_t> path{start};
    std::vector<std::size_t> next{0};
    onPath[start] = true;
    while (!path.empty()) {
      const std::size_t v = path.back();
      if (next.back() == loopOut[v].size()) {
        // Released on the way back, so that other paths from the same start may pass through this
        // system again.
        onPath[v] = false;
        path.pop_back();
        next.pop_back();
        continue;
      }
      const std::size_t w = loopOut[v][next.back()++];
      if (++steps > kLoopSearchSteps) {
        view.loopsCut = true;
        return;
      }
      if (w == start) {
        // Checked when one more loop turns up, so exactly kMaxListedLoops loops do not count as
        // cut.
        if (view.loops.size() == kMaxListedLoops) {
          view.loopsCut = true;
          return;
        }
        std::vector<std::size_t> loop = path;
        // The start is repeated at the end, giving {0, 1, 0} for a loop of two, so each
        // neighbouring pair is one feed.
        loop.push_back(start);
        view.loops.push_back(std::move(loop));
      } else if (w > start && !onPath[w]) {
        onPath[w] = true;
        path.push_back(w);
        next.push_back(0);
      }
    }
  }
}

void findLoops(RouteView& view) {
  std::vector<std::vector<std::size_t>> out(view.systems.size());
  for (const RouteView::Feed& feed : view.feeds) out[feed.from].push_back(feed.to);
  const std::vector<std::size_t> component = components(view, out);
  std::vector<std::size_t> size(view.systems.size(), 0);
  for (const std::size_t c : component) ++size[c];
  // A feed lies on a loop when both ends are in one component of two or more
  // systems; a damaged base may also hold a feed from a system to itself.
  std::vector<std::vector<std::size_t>> loopOut(view.systems.size());
  for (RouteView::Feed& feed : view.feeds) {
    feed.onLoop = component[feed.from] == component[feed.to] &&
                  (size[component[feed.from]] > 1 || feed.from == feed.to);
    // Several records may join the same two systems; a second edge between them would list every
    // loop through it again.
    if (feed.onLoop && std::find(loopOut[feed.from].begin(), loopOut[feed.from].end(), feed.to) ==
                           loopOut[feed.from].end())
      loopOut[feed.from].push_back(feed.to);
  }
  for (auto& targets : loopOut) std::sort(targets.begin(), targets.end());
  listLoops(view, loopOut);
}

void findFeedTrouble(RouteView& view) {
  for (std::size_t system = 0; system < view.systems.size(); ++system) {
    const std::vector<std::size_t>& into = view.feedsInto[system];
    // Compared by feeding system, not by number of feeds: two records from one system do not make
    // it fed twice.
    for (const std::size_t feed : into)
      if (view.feeds[feed].from != view.feeds[into.front()].from) {
        view.fedTwice.push_back(system);
        break;
      }
  }
  for (std::size_t i = 0; i < view.feeds.size(); ++i) {
    const RouteView::Feed& feed = view.feeds[i];
    view.newest = i == 0 ? feed.lastSeen : std::max(view.newest, feed.lastSeen);
    // Strictly more: with silentDays 30, a feed of age 30 is not yet silent and one of 31 is.
    if (view.age(feed.lastSeen) > view.silentDays) {
      view.feeds[i].silent = true;
      view.silentFeeds.push_back(i);
    }
  }
  // Even the newest feed is past the limit, so the whole area is still. A view without feeds is
  // not quiet.
  view.quiet = !view.feeds.empty() && view.age(view.newest) > view.silentDays;
}

}  // namespace

RouteView buildRouteView(const std::vector<link>& records, NodeAddress own, uint32_t runDay,
                         int32_t silentDays) {
  RouteView view;
  view.runDay = runDay;
  view.silentDays = silentDays;
  collectFeeds(view, records, own);
  buildTree(view);
  findLoops(view);
  findFeedTrouble(view);
  return view;
}

namespace {

std::size_t feedOf(const RouteView& view, std::size_t from, std::size_t to) {
  for (const std::size_t feed : view.feedsInto[to])
    if (view.feeds[feed].from == from) return feed;
  return kNoFeed;
}

// The systems of a loop event and the feeds between them; false when one of
// them is not in the view (ageing dropped it).
bool loopInView(const RouteView& view, const std::unordered_map<uint64_t, std::size_t>& index,
                const Event& event, RouteView::RecordedLoop* loop,
                std::vector<std::size_t>* feeds) {
  // One address has no feed to follow. On false, loop and feeds may be partly filled, so the
  // caller hands in fresh ones for each event.
  if (event.path.size() < 2) return false;
  for (const NodeAddress& address : event.path) {
    const auto found = index.find(addressKey(address.net, address.node));
    if (found == index.end()) return false;
    loop->systems.push_back(found->second);
  }
  for (std::size_t i = 0; i + 1 < loop->systems.size(); ++i) {
    const std::size_t feed = feedOf(view, loop->systems[i], loop->systems[i + 1]);
    if (feed == kNoFeed) return false;
    feeds->push_back(feed);
  }
  return true;
}

}  // namespace

void addRecordedLoops(RouteView& view, const std::vector<Event>& loops) {
  if (loops.empty()) return;
  std::unordered_map<uint64_t, std::size_t> index;
  for (std::size_t s = 0; s < view.systems.size(); ++s)
    index.emplace(addressKey(view.systems[s].net, view.systems[s].node), s);
  for (const Event& event : loops) {
    RouteView::RecordedLoop loop;
    std::vector<std::size_t> feeds;
    if (!loopInView(view, index, event, &loop, &feeds)) continue;
    // Events merge only when their systems agree in the same order from the same start. Counts of
    // 3 on day 100 and 2 on day 90 become 5 messages, last on day 100.
    auto same =
        std::find_if(view.recordedLoops.begin(), view.recordedLoops.end(),
                     [&](const RouteView::RecordedLoop& r) { return r.systems == loop.systems; });
    if (same == view.recordedLoops.end()) {
      loop.messages = event.count;
      loop.last = event.day;
      view.recordedLoops.push_back(std::move(loop));
    } else {
      same->messages += event.count;
      same->last = std::max(same->last, event.day);
    }
    for (const std::size_t feed : feeds) view.feeds[feed].recorded = true;
  }
  // Runs after all events have marked their feeds. One recorded feed is enough to drop a computed
  // loop from the list; onLoop stays set on its feeds.
  std::erase_if(view.loops, [&](const std::vector<std::size_t>& cycle) {
    for (std::size_t i = 0; i + 1 < cycle.size(); ++i) {
      const std::size_t feed = feedOf(view, cycle[i], cycle[i + 1]);
      if (feed != kNoFeed && view.feeds[feed].recorded) return true;
    }
    return false;
  });
}

}  // namespace linktrail

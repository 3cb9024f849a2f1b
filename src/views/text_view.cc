/*
 * Turns a finished RouteView into text without changing it or writing it anywhere. textView draws
 * the tree from place 0 downwards, one line per place, then appends what healthLines returns; the
 * health summary uses those same lines without a tree. Places, feeds and systems refer to each
 * other by index into the view's vectors, so these functions rely on every index being in range.
 * The area key and nodelist texts pass through printable before they join the output.
 */
#include "views/text_view.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <utility>

namespace linktrail {

namespace {

// Strings rather than single characters, because a box character takes three bytes in UTF-8; a
// repeated one is therefore appended in a loop.
struct Boxes {
  const char* vertical;
  const char* tee;
  const char* corner;
  const char* horizontal;
};

constexpr Boxes kUtf8Boxes{"\u2502", "\u251C", "\u2514", "\u2500"};
// Tee and corner look the same here, so a last child shows only by the missing vertical line below
// it.
constexpr Boxes kAsciiBoxes{"|", "+", "+", "-"};

// The root has no feed and so gets neither age nor feed marks. `fedTwice` is indexed by system,
// not by place.
std::string marks(const RouteView& view, const RouteView::Place& place,
                  const std::vector<bool>& fedTwice) {
  std::string out;
  if (place.feed != kNoFeed) {
    const RouteView::Feed& feed = view.feeds[place.feed];
    out += "  " + ageText(view.age(feed.lastSeen));
    // A loop that a message took outranks a mere cycle of the graph, so a feed on both shows only
    // [loop].
    if (feed.recorded)
      out += " [loop]";
    else if (feed.onLoop)
      out += " [cycle]";
    if (feed.silent) out += " [silent]";
  }
  if (place.repeat)
    out += " [see above]";
  else if (fedTwice[place.system])
    out += " [fed twice]";
  return out;
}

}  // namespace

std::string ageText(int64_t days) {
  if (days == 0) return "today";
  if (days < 0) return "in the future";
  if (days == 1) return "1 day";
  return std::to_string(days) + " days";
}

std::string printable(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // Where char is signed, a byte such as 0xE9 would be negative and print sign-extended as
    // FFFFFFE9, too long for the buffer. As unsigned it gives \xE9: four characters and the
    // terminator.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      out += c;
      continue;
    }
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(byte));
    out += escaped;
  }
  return out;
}

std::string addressText(NodeAddress address) {
  return std::to_string(address.net) + "/" + std::to_string(address.node);
}

std::string systemText(NodeAddress address, const Nodelist* names) {
  std::string out = addressText(address);
  // Without a nodelist, or for a system it does not hold, the address stands alone.
  const NodelistEntry* entry = names != nullptr ? names->find(address) : nullptr;
  if (entry != nullptr) {
    out += ' ';
    out += printable(entry->name);
    if (!entry->location.empty()) {
      out += ", ";
      out += printable(entry->location);
    }
  }
  return out;
}

std::string cutLine(std::size_t leftOut) {
  std::string out = "[";
  out += std::to_string(leftOut);
  out += " more systems not drawn: the view is limited to ";
  out += std::to_string(kMaxViewBytes >> 20);
  out += " MiB]";
  return out;
}

namespace {

// A cycle of the link graph is a guess, not a loop any message was seen to
// take: it has a word of its own.
std::string cycleLine(const RouteView& view, const std::vector<std::size_t>& loop) {
  std::string line = "cycle:";
  for (std::size_t i = 0; i < loop.size(); ++i) {
    line += i == 0 ? " " : " -> ";
    line += addressText(view.systems[loop[i]]);
  }
  return line;
}

// The system whose mail came back, the one that sent it back, and the ones
// between.
std::string recordedLoopLine(const RouteView& view, const RouteView::RecordedLoop& loop) {
  const std::vector<std::size_t>& s = loop.systems;
  // Needs at least two entries, or the index wraps below zero. For A, B, C, A the mail of A came
  // back from C, the entry before the last.
  std::string line = "loop: mail of " + addressText(view.systems[s.front()]) + " came back from " +
                     addressText(view.systems[s[s.size() - 2]]);
  // Visits only the systems between: for A, B, C, A just B, for A, B, A none. Adding 2 to i avoids
  // an unsigned subtraction that could wrap.
  for (std::size_t i = 1; i + 2 < s.size(); ++i) {
    line += i == 1 ? " via " : ", ";
    line += addressText(view.systems[s[i]]);
  }
  line += ": " + std::to_string(loop.messages) + (loop.messages == 1 ? " message" : " messages") +
          ", last " + ageText(view.age(loop.last));
  return line;
}

std::string fedTwiceLine(const RouteView& view, std::size_t system) {
  // One entry per feeding system, with its newest feed, in the tree's order.
  std::vector<std::pair<NodeAddress, uint32_t>> from;
  for (const std::size_t feed : view.feedsInto[system]) {
    const NodeAddress a = view.systems[view.feeds[feed].from];
    const uint32_t seen = view.feeds[feed].lastSeen;
    // Several feeds from one system merge into one entry with the latest day: days 100 and 104 on
    // run day 110 print as "6 days".
    auto known =
        std::find_if(from.begin(), from.end(), [&](const auto& f) { return f.first == a; });
    if (known == from.end())
      from.emplace_back(a, seen);
    else
      known->second = std::max(known->second, seen);
  }
  // Compares numbers, not text, so 2/100 comes before 10/1.
  std::sort(from.begin(), from.end(), [](const auto& x, const auto& y) {
    return x.first.net != y.first.net ? x.first.net < y.first.net : x.first.node < y.first.node;
  });
  std::string line = "fed twice: " + addressText(view.systems[system]) + " from";
  for (std::size_t i = 0; i < from.size(); ++i) {
    line += i == 0 ? " " : ", ";
    line += addressText(from[i].first);
    line += " (" + ageText(view.age(from[i].second)) + ")";
  }
  return line;
}

std::string silentLine(const RouteView& view, std::size_t feed) {
  const RouteView::Feed& f = view.feeds[feed];
  return "silent feed: " + addressText(view.systems[f.from]) + " -> " +
         addressText(view.systems[f.to]) + ", " + ageText(view.age(f.lastSeen));
}

}  // namespace

// An empty result is what textView reports as "nothing found", and writeHealthSummary counts each
// line as one finding, so every condition must add a line here and nothing else may.
std::vector<std::string> healthLines(const RouteView& view) {
  std::vector<std::string> lines;
  for (const RouteView::RecordedLoop& loop : view.recordedLoops)
    lines.push_back(recordedLoopLine(view, loop));
  for (const std::vector<std::size_t>& loop : view.loops) lines.push_back(cycleLine(view, loop));
  if (view.loopsCut)
    lines.push_back("cycle: more cycles than listed (the listing stops at " +
                    std::to_string(kMaxListedLoops) + ")");
  // With 53 entries, 50 are listed and this adds "3 more not listed"; with exactly 50 it adds
  // nothing.
  auto more = [&](std::size_t listed, const char* what) {
    if (listed > kMaxListedFindings)
      lines.push_back(std::string(what) + ": " + std::to_string(listed - kMaxListedFindings) +
                      " more not listed");
  };
  for (std::size_t n = 0; n < view.fedTwice.size() && n < kMaxListedFindings; ++n)
    lines.push_back(fedTwiceLine(view, view.fedTwice[n]));
  more(view.fedTwice.size(), "fed twice");
  for (std::size_t n = 0; n < view.silentFeeds.size() && n < kMaxListedFindings; ++n)
    lines.push_back(silentLine(view, view.silentFeeds[n]));
  more(view.silentFeeds.size(), "silent feed");
  if (view.quiet) lines.push_back("quiet area: newest hop " + ageText(view.age(view.newest)));
  return lines;
}

std::string textView(const std::string& key, const RouteView& view, const TextStyle& style,
                     const Nodelist* names) {
  const Boxes& boxes = style.ascii ? kAsciiBoxes : kUtf8Boxes;
  // Clamped before the conversion: a negative shift would become a huge size.
  const std::size_t shift = static_cast<std::size_t>(style.shift < 1 ? 1 : style.shift);
  std::vector<bool> fedTwice(view.systems.size(), false);
  for (const std::size_t s : view.fedTwice) fedTwice[s] = true;

  std::string out = "Routes of " + printable(key) + ":\n";
  // Depth first with the column of every open level: a vertical line while
  // that level has more children to come.
  std::vector<bool> more;
  // An explicit stack instead of recursion, so a very deep tree cannot exhaust the call stack. It
  // grows and shrinks together with `more`.
  std::vector<std::pair<std::size_t, std::size_t>> open;  // place, next child
  // Expects `more` to hold only the levels above the place, so a child is drawn before its own
  // column is pushed. Each level is shift + 1 columns wide, four for a shift of 3, which keeps
  // branches under their parents.
  auto line = [&](std::size_t place, bool last) {
    for (const bool m : more) {
      out += m ? boxes.vertical : " ";
      out.append(shift, ' ');
    }
    out += last ? boxes.corner : boxes.tee;
    for (std::size_t i = 0; i < shift; ++i) out += boxes.horizontal;
    const RouteView::Place& p = view.tree[place];
    out += systemText(view.systems[p.system], names) + marks(view, p, fedTwice) + "\n";
  };
  // The root has no siblings: it gets a corner, and the column below it stays blank.
  line(0, true);
  more.push_back(false);
  open.emplace_back(0, 0);
  std::size_t drawn = 1;
  while (!open.empty()) {
    // Tested between lines, so the text can pass the limit by the last line drawn. The break ends
    // only the tree; the health findings still follow.
    if (out.size() > kMaxViewBytes) {
      out += cutLine(view.tree.size() - drawn) + "\n";
      break;
    }
    // Copied, because the emplace_back below may reallocate `open` and leave references into it
    // dangling.
    const std::size_t place = open.back().first;
    const std::size_t next = open.back().second;
    const std::vector<std::size_t>& children = view.tree[place].children;
    if (next == children.size()) {
      open.pop_back();
      more.pop_back();
      continue;
    }
    ++open.back().second;
    // With three children, next = 1 gives 2 == 3, false: a tee, and a vertical line beside
    // everything below that child.
    const bool last = next + 1 == children.size();
    line(children[next], last);
    ++drawn;
    more.push_back(!last);
    open.emplace_back(children[next], 0);
  }

  const std::vector<std::string> findings = healthLines(view);
  if (findings.empty()) {
    out += "Health: nothing found\n";
  } else {
    out += "Health:\n";
    for (const std::string& f : findings) out += "  " + f + "\n";
  }
  return out;
}

}  // namespace linktrail

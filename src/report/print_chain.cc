#include "report/print_chain.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>

namespace linktrail {

namespace {

constexpr char kVertical = '\xB3';
constexpr char kCorner = '\xC0';  // up and right: the last child
constexpr char kTee = '\xC3';     // vertical and right: a child with siblings below
constexpr char kHorizontal = '\xC4';

int addressText(const Chain& element, char (&text)[32]) {
  return std::snprintf(text, sizeof text, "%d/%d", element.net, element.node);
}

// Writes one element's line, with the mark when its children are left out.
// Lines end in CR LF whatever the system, so a report is the same file on
// every build.
void printLine(FILE* file, const Chain& element, bool last, std::size_t depth,
               std::vector<bool>& lastAtLevel, std::size_t shift, bool cut, std::string& line) {
  line.clear();
  for (std::size_t k = 0; k + 1 < depth; ++k) {
    line += k < lastAtLevel.size() && lastAtLevel[k] ? ' ' : kVertical;
    line.append(shift, ' ');
  }
  line += last ? kCorner : kTee;
  line.append(shift, kHorizontal);
  if (last) {
    if (lastAtLevel.size() < depth) lastAtLevel.resize(depth);
    lastAtLevel[depth - 1] = true;
  }
  char address[32];
  line.append(address, static_cast<std::size_t>(std::max(addressText(element, address), 0)));
  if (cut) line.append(" ").append(kDeeperLeftOut);
  line.append("\r\n");
  std::fwrite(line.data(), 1, line.size(), file);
}

// What "%d" writes of the number, without writing it.
uint64_t decimalLength(int32_t value) {
  uint64_t length = value < 0 ? 2 : 1;
  for (int64_t rest = value < 0 ? -int64_t{value} : value; rest >= 10; rest /= 10) ++length;
  return length;
}

// Bytes of the lines at each depth (from `depth`), each sum held at
// budget + 1 so that nothing overflows, and how many systems at each depth
// have children.
struct LevelSizes {
  std::vector<uint64_t> bytes;
  std::vector<uint64_t> parents;
};

LevelSizes measure(const Chain& chain, std::size_t depth, std::size_t shift, uint64_t budget) {
  LevelSizes sizes;
  auto add = [&](const Chain& element, std::size_t level) {  // level from 0
    if (sizes.bytes.size() <= level) {
      sizes.bytes.resize(level + 1, 0);
      sizes.parents.resize(level + 1, 0);
    }
    // (depth - 1) columns of 1 + shift, the branch and its shift, net/node, CR LF.
    const uint64_t column = uint64_t{shift} + 1;
    const uint64_t d = uint64_t{depth} + level;
    const uint64_t line =
        d * column + decimalLength(element.net) + 1 + decimalLength(element.node) + 2;
    sizes.bytes[level] = std::min(sizes.bytes[level] + std::min(line, budget + 1), budget + 1);
    if (!element.children.empty()) ++sizes.parents[level];
  };
  std::vector<std::pair<const Chain*, std::size_t>> open{{&chain, 0}};
  add(chain, 0);
  while (!open.empty()) {
    auto& [element, next] = open.back();
    if (next == element->children.size()) {
      open.pop_back();
      continue;
    }
    const Chain& child = element->children[next++];
    add(child, open.size());
    open.emplace_back(&child, 0);
  }
  return sizes;
}

// How many levels are drawn: all of them when they fit, else the most that
// fit with the marks of their last level; 0 when not even the first does.
std::size_t levelsThatFit(const LevelSizes& sizes, uint64_t budget) {
  uint64_t total = 0;
  for (const uint64_t bytes : sizes.bytes) total = std::min(total + bytes, budget + 1);
  if (total <= budget) return sizes.bytes.size();
  const uint64_t mark = sizeof kDeeperLeftOut;  // the blank before it, no zero
  uint64_t used = 0;
  std::size_t levels = 0;
  while (levels < sizes.bytes.size()) {
    used += sizes.bytes[levels];
    if (used + sizes.parents[levels] * mark > budget) break;
    ++levels;
  }
  return levels;
}

void closeLevel(std::size_t depth, std::vector<bool>& lastAtLevel) {
  if (depth - 1 < lastAtLevel.size()) lastAtLevel[depth - 1] = false;
}

}  // namespace

void printChain(FILE* file, const Chain& chain, bool last, int& depth,
                std::vector<bool>& lastAtLevel, int32_t shift, std::size_t budget) {
  const std::size_t width = static_cast<std::size_t>(std::max(shift, int32_t{0}));
  if (depth < 1) depth = 1;  // the root's depth
  const std::size_t levels =
      levelsThatFit(measure(chain, static_cast<std::size_t>(depth), width, budget), budget);
  if (levels == 0) {
    std::fprintf(file, "%s\r\n", kDeeperLeftOut);
    return;
  }
  std::string line;
  printLine(file, chain, last, static_cast<std::size_t>(depth), lastAtLevel, width,
            levels == 1 && !chain.children.empty(), line);
  ++depth;
  // Depth first with a stack of open elements and the index of the next child
  // to print, so that a long degenerate route cannot exhaust the stack.
  std::vector<std::pair<const Chain*, std::size_t>> open{{&chain, 0}};
  while (!open.empty()) {
    auto& [element, next] = open.back();
    if (next == element->children.size() || open.size() == levels) {
      open.pop_back();
      --depth;
      closeLevel(static_cast<std::size_t>(depth), lastAtLevel);
      continue;
    }
    const Chain& child = element->children[next++];
    const bool childLast = next == element->children.size();
    const bool cut = open.size() + 1 == levels && !child.children.empty();
    printLine(file, child, childLast, static_cast<std::size_t>(depth), lastAtLevel, width, cut,
              line);
    ++depth;
    open.emplace_back(&child, 0);
  }
}

}  // namespace linktrail

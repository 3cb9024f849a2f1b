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

// Writes one element's line. Lines end in CR LF whatever the system, so a
// report is the same file on every build.
void printLine(FILE* file, const Chain& element, bool last, std::size_t depth,
               std::vector<bool>& lastAtLevel, std::size_t shift, std::string& line) {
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
  const int length = std::snprintf(address, sizeof address, "%d/%d\r\n", element.net, element.node);
  line.append(address, static_cast<std::size_t>(std::max(length, 0)));
  std::fwrite(line.data(), 1, line.size(), file);
}

void closeLevel(std::size_t depth, std::vector<bool>& lastAtLevel) {
  if (depth - 1 < lastAtLevel.size()) lastAtLevel[depth - 1] = false;
}

}  // namespace

void printChain(FILE* file, const Chain& chain, bool last, int& depth,
                std::vector<bool>& lastAtLevel, int32_t shift) {
  const std::size_t width = static_cast<std::size_t>(std::max(shift, int32_t{0}));
  if (depth < 1) depth = 1;  // the root's depth
  std::string line;
  printLine(file, chain, last, static_cast<std::size_t>(depth), lastAtLevel, width, line);
  ++depth;
  // Depth first with a stack of open elements and the index of the next child
  // to print, so that a long degenerate route cannot exhaust the stack.
  std::vector<std::pair<const Chain*, std::size_t>> open{{&chain, 0}};
  while (!open.empty()) {
    auto& [element, next] = open.back();
    if (next == element->children.size()) {
      open.pop_back();
      --depth;
      closeLevel(static_cast<std::size_t>(depth), lastAtLevel);
      continue;
    }
    const Chain& child = element->children[next++];
    const bool childLast = next == element->children.size();
    printLine(file, child, childLast, static_cast<std::size_t>(depth), lastAtLevel, width, line);
    ++depth;
    open.emplace_back(&child, 0);
  }
}

}  // namespace linktrail

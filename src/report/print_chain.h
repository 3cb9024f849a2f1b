// Drawing of a route tree as report lines: one line per system, indented by
// depth, with the box-drawing bytes of the IBM PC code pages 437 and 866.
// Lines grow by Shift columns a level, so a chain of many systems in a row
// would draw a report of quadratic size: the drawing is held to a budget of
// bytes, and the levels below the deepest one that fits are left out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "report/chain.h"

namespace linktrail {

// The most a report may hold, header included.
inline constexpr std::size_t kMaxReportBytes = std::size_t{16} << 20;
// Ends the line of a system whose children were left out to keep the budget;
// alone on a line when not even the first line fits.
inline constexpr char kDeeperLeftOut[] = "(deeper levels left out)";

// Writes the line of `chain` at `depth` (1 for the root) and then its whole
// subtree, each level `shift` columns wider, in at most `budget` bytes: when
// the whole tree does not fit, it is drawn down to the deepest level that
// does, and each system drawn there with children gets kDeeperLeftOut after
// its address. lastAtLevel[k] is true while the element open at depth k + 1
// is the last child of its parent; it grows when the tree is deeper than it
// is long. Depth and marks are as before on return.
void printChain(FILE* file, const Chain& chain, bool last, int& depth,
                std::vector<bool>& lastAtLevel, int32_t shift,
                std::size_t budget = kMaxReportBytes);

}  // namespace linktrail

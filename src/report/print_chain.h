// Drawing of a route tree as report lines: one line per system, indented by
// depth, with the box-drawing bytes of the IBM PC code pages 437 and 866.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "report/chain.h"

namespace linktrail {

// Writes the line of `chain` at `depth` (1 for the root) and then its whole
// subtree, each level `shift` columns wider. lastAtLevel[k] is true while the
// element open at depth k + 1 is the last child of its parent; it grows when
// the tree is deeper than it is long. Depth and marks are as before on return.
void printChain(FILE* file, const Chain& chain, bool last, int& depth,
                std::vector<bool>& lastAtLevel, int32_t shift);

}  // namespace linktrail

// Shared pieces of the micro-benchmarks: path records of a realistic spread
// of addresses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/link.h"

namespace linktrail::bench {

// n distinct hops over a network of a few hundred nets, seen on `day`.
std::vector<link> sampleRecords(std::size_t n, uint32_t day, uint64_t seed = 1);

// The base of an area fed along n hops: a tree of systems towards
// `own` (own is the receiver of the first hops), one hop in ten an alternative
// route between two systems already seen, in the order they were first seen.
std::vector<link> routeRecords(std::size_t n, int32_t ownNet, int32_t ownNode, uint32_t day,
                               uint64_t seed = 1);

}  // namespace linktrail::bench

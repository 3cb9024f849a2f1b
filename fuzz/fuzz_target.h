// What every fuzz target shares: a stream that swallows what its run states
// print, and the check of a property that ends the process when it does not
// hold. Each target keeps the packet, data and configuration files of its run
// states in a scratch directory of its own (support/temp_dir.h, made under
// TMPDIR), so that nothing a fuzzed input names can reach a file outside it.
#pragma once

#include <cstdio>

#include "support/temp_dir.h"

namespace linktrail::fuzz {

// The console and error stream of a run: open for the whole process.
FILE* sink();

// Ends the process with a message when a property of the code does not hold;
// libFuzzer then keeps the input that broke it.
[[noreturn]] void fail(const char* what);
inline void check(bool holds, const char* what) {
  if (!holds) fail(what);
}

}  // namespace linktrail::fuzz

/*
 * Backs the property checks of the fuzz targets: one shared stream that discards run output, and a
 * failure exit that aborts the process.
 */
#include "fuzz_target.h"

#include <cstdlib>
#include <stdexcept>

namespace linktrail::fuzz {

FILE* sink() {
  static FILE* const stream = [] {
    FILE* file = std::fopen("/dev/null", "w");
    if (file == nullptr) throw std::runtime_error("cannot open /dev/null");
    return file;
  }();
  return stream;
}

void fail(const char* what) {
  std::fprintf(stderr, "property broken: %s\n", what);
  std::fflush(stderr);
  std::abort();
}

}  // namespace linktrail::fuzz

/*
 * Prints the heading of the clean pass and a line end.
 */
#include "base/clean.h"

namespace linktrail {

void cleanBases(RunState& run) {
  say(run, "Clean ptb files: ");
  say(run, "\n");
}

}  // namespace linktrail

// The views pass: route views of the areas on request, after the build pass.
// Each part runs only when its option asks for it, and a run that asks for
// none costs nothing here:
//   showMask       the text view of every matching area on the console
//   viewMask       the text view (tag + ".txt") and the DOT graph (tag + ".dot")
//                  of every matching area beside its report in DataDir
//   webDir         the node's route page of all areas (paged past 200 areas),
//                  with a DOT graph per area and its SVG picture when
//                  Graphviz's dot runs (pictures.h)
// Each part holds one area's records at a time (Area::release).
//   healthSummary  the findings of all areas, one line each, for mail
#pragma once

#include "run/run_state.h"

namespace linktrail {

void writeViews(RunState& run);

}  // namespace linktrail

// The pass of the message bases: after the packets, the new messages of each
// configured JAM base and *.MSG directory (MsgBase, MsgBases) give their routes to their areas,
// each hop seen on the day the node received the message; and after the
// save pass, the bases' high-water marks are written for the areas whose
// bases are on disk. Without MsgBase or MsgBases statements neither does
// anything.
#pragma once

#include "run/run_state.h"

namespace linktrail {

void readMessageBases(RunState& run);

void saveBaseMarks(RunState& run);

}  // namespace linktrail

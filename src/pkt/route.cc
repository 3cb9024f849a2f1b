/*
 * Calling addRoute leaves both the run state and the area unchanged.
 */
#include "pkt/route.h"

namespace linktrail {

void addRoute(RunState&, Area&, const char*) {}

}  // namespace linktrail

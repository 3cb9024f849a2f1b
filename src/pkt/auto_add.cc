/*
 * Gives back null for any tag, leaving the run state untouched.
 */
#include "pkt/auto_add.h"

namespace linktrail {

Area* autoAddArea(RunState&, const std::string&) { return nullptr; }

}  // namespace linktrail

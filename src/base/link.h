// The path record: one hop of a message's route, from the system that passed
// the message on to the one that received it, with the day it was last seen.
#pragma once

#include <cstdint>

namespace linktrail {

struct link {
  int32_t toNet = 0;
  int32_t toNode = 0;
  int32_t fromNet = 0;
  int32_t fromNode = 0;
  uint32_t lastSeen = 0;  // day number, see day_number.h
};

}  // namespace linktrail

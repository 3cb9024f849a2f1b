#include "pkt/scan.h"

namespace linktrail {

void scanPackets(RunState& run) {
  say(run, "Scan  pkt files: ");
  say(run, "\n");
}

void scanPacket(RunState&, const std::string&) {}

void walkMessages(RunState&, const char*, std::size_t) {}

}  // namespace linktrail

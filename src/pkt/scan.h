// The scan pass: finds the packets in PktPath, checks and reads each one
// whole, and walks its packed messages, handing every echomail message to the
// route extraction under its area.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "pkt/packet_reader.h"
#include "run/run_state.h"

namespace linktrail {

// "Scan  pkt files: ", one "." per packet file found, a line end. With
// KillPkt a packet read whole is left for savePass to delete.
void scanPackets(RunState& run);

// The save pass after the scan: writes every base the scan changed, reports
// each that cannot be written, and with KillPkt deletes the packets read
// whole, but only when every base was written.
void savePass(RunState& run);

// Checks, reads and walks one packet file (full name). `body` is the buffer
// the packet is read into; the scan reuses one for all its packets.
void scanPacket(RunState& run, const std::string& name, std::vector<char>* body);
void scanPacket(RunState& run, const std::string& name);

// What the run makes of a packet read by readPacket: the error line of one
// that cannot be used (and with KillPkt its deletion when it fails a check),
// or the walk of one that was read.
void applyPacket(RunState& run, const std::string& name, const PacketRead& read);

// Walks the packed messages of a packet body (the bytes after the 58-byte
// header). data[size] must be readable and zero. `packet` names the packet in
// reports.
void walkMessages(RunState& run, const char* data, std::size_t size,
                  const std::string& packet = {});

}  // namespace linktrail

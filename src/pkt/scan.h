// The scan pass: finds the packets in PktPath, checks and reads each one
// whole, and walks its packed messages, handing every echomail message to the
// route extraction under its area.
#pragma once

#include <string>

#include "pkt/packet_reader.h"
#include "pkt/packet_walk.h"
#include "run/run_state.h"

namespace linktrail {

class RouteRecorders;  // route_recorders.h
class ScanEvents;      // route_events.h

// "Scan  pkt files: ", one "." per packet file found, a line end. With
// KillPkt a packet read whole is left for savePass to delete.
void scanPackets(RunState& run);

// The save pass after the scan: writes every base the scan changed, reports
// each that cannot be written, and with KillPkt deletes the packets read
// whole, but only when every base was written.
void savePass(RunState& run);

// What the run makes of a packet read by readPacket: the error line of one
// that cannot be used (and with KillPkt its deletion when it fails a check),
// or the walk of one that was read. `walk` holds the packet's walk when the
// read-ahead made it (walk.ready), else the walk is made into it here. A
// kNoRoom read is left to the caller, which reads the packet again into a
// room that takes it.
// With `events`, the loops of the routes taken go there (route_events.h).
void applyRead(RunState& run, const std::string& name, const PacketRead& read, PacketWalk& walk,
               RouteRecorders* recorders, ScanEvents* events = nullptr);

// The areas and routes of the walk of a packet body, in the order of its
// messages: each echomail message's area is found or added, its base loaded
// when the area is first met, and its route taken or not. A route taken goes
// to `recorders` when they are started, else it is recorded at once.
// `packet` names the packet in reports.
void applyWalk(RunState& run, const char* body, const PacketWalk& walk, const std::string& packet,
               RouteRecorders* recorders, ScanEvents* events = nullptr);

}  // namespace linktrail

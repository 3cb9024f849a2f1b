// One packet file scanned, and one packet body walked, as the unit tests, the
// fuzz targets and the benchmarks drive them: the scan's own steps (readPacket
// and applyRead; walkPacket and applyWalk) on the calling thread, without
// read-ahead and recorder threads.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "pkt/packet_reader.h"
#include "pkt/packet_walk.h"
#include "pkt/scan.h"
#include "run/run_state.h"

namespace linktrail::test {

// Checks, reads and walks the packet file `name` (full name). The packet is
// read into `body` when given (the scan reuses one buffer for the packets it
// reads itself, so that a packet that fits is read and checked in memory),
// else into a fresh buffer.
inline void scanPacket(RunState& run, const std::string& name, std::vector<char>* body = nullptr) {
  std::vector<char> fresh;
  BufferRoom room(body != nullptr ? body : &fresh);
  PacketWalk walk;
  applyRead(run, name, readPacket(name, room), walk, nullptr);
}

// Walks the packed messages of a packet body (the bytes after the 58-byte
// header) into the run. data[size] must be readable and zero. `packet` names
// the packet in reports.
inline void walkMessages(RunState& run, const char* data, std::size_t size,
                         const std::string& packet) {
  PacketWalk walk;
  walkPacket(data, size, &walk);
  applyWalk(run, data, walk, packet, nullptr);
}

}  // namespace linktrail::test

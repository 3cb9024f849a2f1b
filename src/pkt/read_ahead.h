// The scan's read-ahead: reader threads open and read the packets of the
// listing, in its order, into a bounded ring (at most so many packets and so
// many bytes in flight), while the scan thread takes them one after another.
// The readers call readPacket and walk what they read (packet_walk.h), which
// depends on the bytes alone; everything the run sees happens on the scan
// thread. A packet larger than the whole ring, and every packet when no
// thread can be started, is read by the scan thread itself.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "pkt/packet_reader.h"
#include "pkt/packet_walk.h"
#include "run/run_state.h"

namespace linktrail {

class ReadAhead {
 public:
  // A packet as a reader leaves it: its read, and the walk of its messages
  // when it was read (walk.ready).
  struct Packet {
    PacketRead read;
    PacketWalk walk;
  };

  // Starts the readers on `names` (full names), which must outlive this.
  ReadAhead(const std::vector<std::string>& names, const ReadAheadSettings& settings);
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;
  // Stops and joins the readers, also when the scan ends early.
  ~ReadAhead();

  // The read of names[i], waiting for it; null when the scan is to read it
  // itself (no readers). i counts up from 0 by one, each i released before
  // the next is taken.
  // The scan may use the walk's memory until it releases the packet.
  Packet* take(std::size_t i);
  // The scan is done with packet i: its slot and bytes are free again.
  void release(std::size_t i);

 private:
  struct Slot {
    Packet packet;
    std::size_t cost = 0;  // bytes of the ring it holds, with a gap left at the ring's end
    bool ready = false;
  };
  // One reader thread and its ring. Reader k of n reads the packets k, k + n,
  // k + 2n... of the listing, its own tickets 0, 1, 2... in that order, so
  // its bytes are taken and given back first in, first out.
  struct Reader {
    std::mutex mutex;
    std::condition_variable wake;      // the reader: room came free, or stop
    std::condition_variable scanWake;  // the scan: the packet it waits for is in
    std::vector<Slot> slots;           // own ticket % slots.size()
    std::unique_ptr<char[]> ring;
    std::size_t byteCap = 0;
    std::size_t used = 0;      // ring bytes held, gaps included
    std::size_t allocEnd = 0;  // where the next packet's bytes go
    std::size_t released = 0;  // own tickets the scan is done with
    std::size_t scanWaitsFor = static_cast<std::size_t>(-1);
    bool waiting = false;  // the reader sleeps on `wake`
    bool stop = false;
    std::size_t freedSinceWake = 0;
    std::thread thread;
  };
  class RingRoom;

  void readerLoop(std::size_t k);
  // Wakes reader k when it waits for room (under its lock).
  static void wakeReader(Reader& reader);

  const std::vector<std::string>& names_;
  std::vector<std::unique_ptr<Reader>> readers_;  // the ones started
  std::size_t started_ = 0;
};

}  // namespace linktrail

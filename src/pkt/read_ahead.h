// The scan's read-ahead: reader threads open and read the packets of the
// listing, in its order, into a bounded ring (at most so many packets and so
// many bytes in flight), while the scan thread takes them one after another.
// The readers call readPacket and walk what they read (packet_walk.h), which
// depends on the bytes alone; everything the run sees happens on the scan
// thread. A packet larger than the whole ring, and every packet when no
// thread can be started, is read by the scan thread itself.
#pragma once

#include <atomic>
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
    std::atomic<bool> ready{false};
  };
  // One reader thread and its ring. Reader k of n reads the packets k, k + n,
  // k + 2n... of the listing, its own tickets 0, 1, 2... in that order, so
  // its bytes are taken and given back first in, first out. The counts the
  // two threads hand each other are atomic, so a packet that is ready and
  // room that is free cost no lock; the mutex serves only to sleep and wake.
  struct Reader {
    std::mutex mutex;
    std::condition_variable wake;      // the reader: room came free, or stop
    std::condition_variable scanWake;  // the scan: the packet it waits for is in
    std::unique_ptr<Slot[]> slots;     // own ticket % slotCount
    std::size_t slotCount = 0;
    std::unique_ptr<char[]> ring;
    std::size_t byteCap = 0;
    // The reader's: ring bytes taken so far, gaps included, and where the
    // next packet's bytes go.
    std::size_t allocated = 0;
    std::size_t allocEnd = 0;
    // The scan's, published to the reader: ring bytes and own tickets it is
    // done with, so far.
    std::atomic<std::size_t> freed{0};
    std::atomic<std::size_t> released{0};
    std::size_t freedSinceWake = 0;  // the scan's
    std::atomic<std::size_t> scanWaitsFor{static_cast<std::size_t>(-1)};
    std::atomic<bool> waiting{false};  // the reader sleeps on `wake`
    std::atomic<bool> stop{false};
    std::thread thread;
  };
  class RingRoom;

  void readerLoop(std::size_t k);
  // Sleeps reader `reader` until `ready` holds or the readers stop; false on
  // stop.
  template <typename Ready>
  static bool readerAwait(Reader& reader, Ready ready);
  // Wakes the reader when it sleeps.
  static void wakeReader(Reader& reader);

  const std::vector<std::string>& names_;
  std::vector<std::unique_ptr<Reader>> readers_;  // the ones started
  std::size_t started_ = 0;
};

}  // namespace linktrail

// The scan's read-ahead: reader threads open and read the packets of the
// listing, in its order, into a bounded ring (at most so many packets and so
// many bytes in flight), while the scan thread takes them one after another.
// The readers call readPacket and walk what they read (packet_walk.h), which
// depends on the bytes alone; everything the run sees happens on the scan
// thread. A packet larger than the whole ring, and every packet when no
// thread can be started, is read by the scan thread itself. A reader that
// fails stops, and the scan throws its failure where it would have met it
// reading that packet itself.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "lib/mutex_lock.h"
#include "lib/thread_annotations.h"
#include "lib/thread_role.h"
#include "lib/worker_threads.h"
#include "pkt/packet_reader.h"
#include "pkt/packet_walk.h"
#include "run/run_state.h"

namespace linktrail {

// What the readers call to read a packet, and how they are started:
// readPacket and startThread in a run; the tests put faults in their place.
struct ReadAheadHooks {
  using Read = PacketRead (*)(const std::string& name, PacketRoom& room);
  Read read = readPacket;
  ThreadStarter start = startThread;
};

class ReadAhead {
 public:
  // A packet as a reader leaves it: its read, and the walk of its messages
  // when it was read (walk.ready).
  struct Packet {
    PacketRead read;
    PacketWalk walk;
  };

  // Starts the readers on `names` (full names), which must outlive this.
  ReadAhead(const std::vector<std::string>& names, const ReadAheadSettings& settings,
            const ReadAheadHooks& hooks = {});
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;
  // Stops and joins the readers, also when the scan ends early.
  ~ReadAhead();

  // The read of names[i], waiting for it; null when the scan is to read it
  // itself (no readers). i counts up from 0 by one, each i released before
  // the next is taken. Throws what stopped the reader of names[i] before it
  // read it.
  // The scan may use the walk's memory until it releases the packet.
  Packet* take(std::size_t i);
  // The scan is done with packet i: its slot and bytes are free again.
  void release(std::size_t i);

 private:
  static constexpr std::size_t kNoTicket = static_cast<std::size_t>(-1);

  // The packet and its cost are the reader's while `ready` is false and the
  // scan's while it is true: the flag hands them over, and neither thread
  // touches them in the other's turn.
  struct Slot {
    Packet packet;
    std::size_t cost = 0;  // bytes of the ring it holds, with a gap left at the ring's end
    std::atomic<bool> ready{false};
  };
  // One reader thread and its ring. Reader k of n reads the packets k, k + n,
  // k + 2n... of the listing, its own tickets 0, 1, 2... in that order, so
  // its bytes are taken and given back first in, first out. The counts the
  // two threads hand each other are atomic, so a packet that is ready and
  // room that is free cost no lock; the mutex serves to sleep and wake, and
  // for the reader's failure.
  struct Reader {
    Reader(std::size_t slotCount, std::size_t byteCap);

    const std::size_t slotCount;
    const std::size_t byteCap;
    const std::unique_ptr<Slot[]> slots;  // own ticket % slotCount
    const std::unique_ptr<char[]> ring;   // null when there was no memory for it

    ThreadRole side;      // the reader thread
    ThreadRole scanSide;  // the scan thread
    // Ring bytes taken so far, gaps included, and where the next packet's
    // bytes go.
    std::size_t allocated GUARDED_BY(side) = 0;
    std::size_t allocEnd GUARDED_BY(side) = 0;
    std::size_t freedSinceWake GUARDED_BY(scanSide) = 0;
    // Written by the scan alone, read by the reader: ring bytes and own
    // tickets the scan is done with, so far, and the ticket it waits for.
    std::atomic<std::size_t> freed{0};
    std::atomic<std::size_t> released{0};
    std::atomic<std::size_t> scanWaitsFor{kNoTicket};
    std::atomic<bool> waiting{false};  // the reader sleeps on `wake`
    std::atomic<bool> stop{false};

    Mutex mutex;
    std::condition_variable wake;      // the reader: room came free, or stop
    std::condition_variable scanWake;  // the scan: its packet is in, or the reader failed
    std::exception_ptr failure GUARDED_BY(mutex);  // what stopped the reader
    std::thread thread;
  };
  class RingRoom;

  void readerLoop(std::size_t k);
  // Sleeps reader `reader` until `ready` holds or the readers stop; false on
  // stop. `ready` looks at atomics only.
  template <typename Ready>
  static bool readerAwait(Reader& reader, Ready ready);
  // Wakes the reader when it sleeps.
  static void wakeReader(Reader& reader) REQUIRES(reader.scanSide);
  void stopReaders();

  const std::vector<std::string>& names_;
  const ReadAheadHooks::Read read_;
  std::vector<std::unique_ptr<Reader>> readers_;  // all started, fixed while they run
};

}  // namespace linktrail

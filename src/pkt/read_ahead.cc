// The scan's read-ahead rings; see read_ahead.h.
//
// Each reader has a ring of its own, so readers never wait for one another:
// reader k of n reads every n-th packet of the listing into slots and bytes
// it takes and gets back in its own order, while the scan takes packet i from
// reader i % n. Waking a thread costs a lot on a virtual machine, so the scan
// wakes a reader only after a quarter of its slots came free or when the scan
// is about to wait itself, and a reader wakes the scan only when the scan
// waits for that very packet. What they hand each other (a packet ready,
// slots and bytes given back) are atomic counts and flags; the lock is taken
// only to sleep or to wake the other. A thread that is to sleep first says
// so, then looks once more, and the other first publishes, then looks whether
// it must wake: with sequentially consistent operations on both sides, one of
// them always sees the other.
#include "pkt/read_ahead.h"

#include <algorithm>
#include <new>
#include <system_error>
#include <utility>

namespace linktrail {

// The ring bytes of one packet of a reader. readPacket calls it on the
// reader's thread.
class ReadAhead::RingRoom : public PacketRoom {
 public:
  RingRoom(Reader& reader, std::size_t own) : reader_(reader), own_(own) {}

  char* existing(std::size_t needed) override {
    reader_.side.claim();
    if (needed > reader_.byteCap) return nullptr;  // read alone, by the scan thread
    std::size_t offset = 0;
    std::size_t cost = 0;
    // Looked at again whenever the scan gave bytes back: the ring may have
    // emptied.
    for (;;) {
      const std::size_t freed = reader_.freed.load();
      // An empty ring starts over at its beginning, so a large packet costs
      // no gap.
      if (reader_.allocated == freed) reader_.allocEnd = 0;
      if (reader_.allocEnd + needed <= reader_.byteCap) {
        offset = reader_.allocEnd;
        cost = needed;
      } else {  // the end of the ring is left as a gap
        offset = 0;
        cost = reader_.byteCap - reader_.allocEnd + needed;
      }
      if (reader_.allocated - freed + cost <= reader_.byteCap) break;
      if (!readerAwait(reader_, [&] { return reader_.freed.load() != freed; })) return nullptr;
    }
    reader_.allocated += cost;
    reader_.allocEnd = offset + needed;
    reader_.slots[own_ % reader_.slotCount].cost = cost;
    return reader_.ring.get() + offset;
  }

  char* make(std::size_t /*needed*/) override { return nullptr; }

 private:
  Reader& reader_;
  std::size_t own_;
};

ReadAhead::Reader::Reader(std::size_t slotCount, std::size_t byteCap)
    : slotCount(slotCount),
      byteCap(byteCap),
      slots(std::make_unique<Slot[]>(slotCount)),
      ring(byteCap > 0 ? new (std::nothrow) char[byteCap] : nullptr) {}

template <typename Ready>
bool ReadAhead::readerAwait(Reader& reader, Ready ready) {
  if (ready()) return true;
  MutexLock lock(reader.mutex);
  reader.waiting.store(true);
  while (!reader.stop.load() && !ready()) lock.wait(reader.wake);
  reader.waiting.store(false);
  return !reader.stop.load();
}

ReadAhead::ReadAhead(const std::vector<std::string>& names, const ReadAheadSettings& settings,
                     const ReadAheadHooks& hooks)
    : names_(names), read_(hooks.read) {
  if (settings.readers <= 0 || names.size() < 2) return;
  const std::size_t n =
      std::min<std::size_t>(static_cast<std::size_t>(settings.readers), names.size());
  for (std::size_t k = 0; k < n; ++k) {
    auto reader = std::make_unique<Reader>(std::max<std::size_t>(settings.packets / n, 1),
                                           settings.bytes / n);
    if (reader->byteCap > 0 && !reader->ring) break;  // no room to read ahead into
    readers_.push_back(std::move(reader));
  }
  // Readers are started only once all are there: reader k's share of the
  // packets depends on their number.
  if (readers_.size() < n) {
    readers_.clear();
    return;
  }
  try {
    for (std::size_t k = 0; k < n; ++k)
      readers_[k]->thread = hooks.start([this, k] { readerLoop(k); });
  } catch (const std::system_error&) {
    // Not every reader could be started: the scan reads alone after all.
    stopReaders();
    readers_.clear();
  } catch (...) {
    stopReaders();
    throw;
  }
}

ReadAhead::~ReadAhead() {
  stopReaders();
}

void ReadAhead::stopReaders() {
  stopAndJoin(readers_, [](Reader& reader) {
    MutexLock lock(reader.mutex);
    reader.stop.store(true);
    reader.wake.notify_all();
  });
}

void ReadAhead::wakeReader(Reader& reader) {
  if (!reader.waiting.load()) return;
  reader.freedSinceWake = 0;
  MutexLock lock(reader.mutex);
  reader.wake.notify_one();
}

ReadAhead::Packet* ReadAhead::take(std::size_t i) {
  if (readers_.empty()) return nullptr;
  Reader& reader = *readers_[i % readers_.size()];
  reader.scanSide.claim();
  const std::size_t own = i / readers_.size();
  Slot& slot = reader.slots[own % reader.slotCount];
  if (!slot.ready.load()) {
    // About to wait: the reader may sleep for room the scan has given back.
    wakeReader(reader);
    MutexLock lock(reader.mutex);
    reader.scanWaitsFor.store(own);
    while (!slot.ready.load() && !reader.failure) lock.wait(reader.scanWake);
    reader.scanWaitsFor.store(kNoTicket);
    // The reader stopped before this packet and reads no more.
    if (!slot.ready.load()) std::rethrow_exception(reader.failure);
  }
  return &slot.packet;
}

void ReadAhead::release(std::size_t i) {
  if (readers_.empty()) return;
  Reader& reader = *readers_[i % readers_.size()];
  reader.scanSide.claim();
  const std::size_t own = i / readers_.size();
  Slot& slot = reader.slots[own % reader.slotCount];
  const std::size_t cost = slot.cost;
  slot.packet.read = PacketRead();
  slot.packet.walk.clear();  // its memory serves the next packet of the slot
  slot.cost = 0;
  slot.ready.store(false);
  // The slot and its bytes are the reader's again once published.
  reader.freed.fetch_add(cost);
  reader.released.store(own + 1);
  if (++reader.freedSinceWake >= std::max<std::size_t>(reader.slotCount / 4, 1)) wakeReader(reader);
}

void ReadAhead::readerLoop(std::size_t k) {
  Reader& reader = *readers_[k];
  const std::size_t n = readers_.size();
  try {
    for (std::size_t own = 0; own * n + k < names_.size(); ++own) {
      if (!readerAwait(reader, [&] { return own < reader.released.load() + reader.slotCount; }))
        return;
      RingRoom room(reader, own);
      PacketRead read;
      // The slot is this reader's until it is marked ready: the scan is done
      // with the packet that held it before.
      Slot& slot = reader.slots[own % reader.slotCount];
      PacketWalk& walk = slot.packet.walk;
      try {
        read = read_(names_[own * n + k], room);
        if (read.kind == PacketRead::Kind::kRead) {
          std::size_t size = 0;
          const char* body = packetBody(read, &size);
          walkPacket(body, size, &walk);
          walk.ready = true;
        }
      } catch (const std::bad_alloc&) {
        // Out of memory for a message text, say: the scan thread reads the
        // packet again itself and meets the failure where it always did.
        read = PacketRead();
        read.kind = PacketRead::Kind::kNoRoom;
        walk.clear();
      }
      if (reader.stop.load()) return;
      slot.packet.read = std::move(read);
      slot.ready.store(true);
      if (reader.scanWaitsFor.load() == own) {
        MutexLock lock(reader.mutex);
        reader.scanWake.notify_one();
      }
    }
  } catch (...) {
    // Any other failure stops the reader; the scan throws it when it comes
    // to the packet the reader did not read, so the run ends as it would
    // have reading that packet on the scan thread.
    MutexLock lock(reader.mutex);
    reader.failure = std::current_exception();
    reader.scanWake.notify_one();
  }
}

}  // namespace linktrail

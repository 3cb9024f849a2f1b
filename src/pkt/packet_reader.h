// Reading one packet file: open, measure, read it whole, and the checks that
// need only its bytes. It reports nothing and touches no run state, so the
// scan's read-ahead threads call it just as the scan thread does; what a
// result means for the run (error lines, KillPkt, the walk) is the scan's.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "lib/status.h"

namespace linktrail {

// Extra room after the data, as the packet buffer always had: the zero after
// the data and the searches' look-ahead stay inside the buffer.
constexpr std::size_t kBodySlack = 128;

// No mailer sends packets of this size: such a file would only cost the
// memory of the run, so it stays where it is, unread.
constexpr unsigned long kMaxPacketBytes = 64UL << 20;

struct PacketRead {
  enum class Kind {
    kCannotOpen,  // openStatus says why
    kNotRegular,  // no ordinary file (a pipe, a directory), or it cannot be measured
    kOverLimit,   // larger than kMaxPacketBytes: left unread, whatever the room
    kFault,       // fails a check: `fault` says which
    kRead,        // passed the checks; `got` of its `whole` bytes are in `bytes`
    kNoRoom,      // passed the checks on the file, but this room cannot take it
  };
  Kind kind = Kind::kRead;
  Status openStatus;
  std::string fault;
  // kFault: the packet fails only because it ends too early (too short, no
  // end marker), as a packet cut short does, or one still being written.
  bool endsEarly = false;
  char* bytes = nullptr;  // with kBodySlack bytes of room after `whole`
  std::size_t whole = 0;
  std::size_t got = 0;
  // kFault and kRead: the file as it stood once it was read. Its size is not
  // the one it was measured by (a writer is at it), and how many seconds ago
  // it was last written (none when the system cannot tell).
  bool sizeChanged = false;
  std::optional<long long> writtenAgo;
};

// Where a packet's bytes go.
class PacketRoom {
 public:
  virtual ~PacketRoom() = default;
  // Room for `needed` bytes that is at hand without growing anything, or null.
  virtual char* existing(std::size_t needed) = 0;
  // Room for a packet that `existing` had none for and that passed its checks
  // on the file; null when this room cannot take it.
  virtual char* make(std::size_t needed) = 0;
};

// The scan's own room: one buffer for all its packets, grown for the largest.
class BufferRoom : public PacketRoom {
 public:
  explicit BufferRoom(std::vector<char>* buffer) : buffer_(buffer) {}
  char* existing(std::size_t needed) override;
  char* make(std::size_t needed) override;

 private:
  std::vector<char>* buffer_;
};

// The body of a packet read whole or in part (the bytes after its header),
// with a zero put after what came in; its length in *size.
char* packetBody(const PacketRead& read, std::size_t* size);

// Opens the packet file `name` (full name), measures it and reads it whole
// into `room`. A packet that fits the room at hand is read at once and
// checked in memory; a larger one is checked on the file first, so that no
// room grows for a file that is no packet. A packet that changed size since
// it was measured is checked on the file as it is now.
PacketRead readPacket(const std::string& name, PacketRoom& room);

}  // namespace linktrail

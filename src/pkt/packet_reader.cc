// Reading one packet file into memory with its checks; see packet_reader.h.
#include "pkt/packet_reader.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "lib/file_system.h"
#include "lib/owned.h"
#include "pkt/packet.h"

namespace linktrail {

namespace {

// Why a packet fails the checks; no text when it passes.
struct Fault {
  std::string text;
  bool endsEarly = false;  // too short, or no end marker
};

Fault tooShort(std::size_t size) {
  return {"too short: " + std::to_string(size) + " bytes", true};
}

Fault noEndMarker() {
  return {"no end marker: the last two bytes are not zero", true};
}

// The header checks in their order on the bytes of a whole packet.
Fault packetBytesFault(const char* bytes, std::size_t size) {
  if (size < kPacketHeaderSize) return tooShort(size);
  if (bytes[size - 2] != 0 || bytes[size - 1] != 0) return noEndMarker();
  return {packetHeaderFault(reinterpret_cast<const unsigned char*>(bytes))};
}

// The same checks on the file, reading only what they look at.
Fault packetFault(FILE* file, long size) {
  if (size < static_cast<long>(kPacketHeaderSize)) return tooShort(static_cast<std::size_t>(size));
  unsigned char last[2] = {1, 1};
  if (std::fseek(file, size - 2, SEEK_SET) != 0 || std::fread(last, 1, 2, file) != 2)
    return {"cannot be read"};
  if (last[0] != 0 || last[1] != 0) return noEndMarker();
  unsigned char header[kPacketHeaderSize] = {};
  if (std::fseek(file, 0, SEEK_SET) != 0) return {"cannot be read"};
  if (std::fread(header, 1, kPacketHeaderSize, file) != kPacketHeaderSize)
    return {"cannot be read"};
  return {packetHeaderFault(header)};
}

// How the file stands once it was read: whether a writer changed its size
// since the open measured it, and when it was last written.
void noteFileNow(FILE* file, const std::string& name, long measured, PacketRead* result) {
  const OpenFileState now = openFileState(file, name.c_str());
  result->sizeChanged = now.size != measured;
  result->writtenAgo = now.writtenAgo;
}

// Bytes read from offset 0 into `to`, at most `count`.
std::size_t readFromStart(FILE* file, char* to, std::size_t count) {
  if (std::fseek(file, 0, SEEK_SET) != 0) return 0;
  return std::fread(to, 1, count, file);
}

}  // namespace

char* BufferRoom::existing(std::size_t needed) {
  return needed <= buffer_->size() ? buffer_->data() : nullptr;
}

char* BufferRoom::make(std::size_t needed) {
  if (buffer_->size() < needed) {
    buffer_->clear();  // nothing in it is kept, so nothing is copied
    buffer_->resize(needed);
  }
  return buffer_->data();
}

char* packetBody(const PacketRead& read, std::size_t* size) {
  *size = read.got > kPacketHeaderSize ? read.got - kPacketHeaderSize : 0;
  char* body = read.bytes + kPacketHeaderSize;
  body[*size] = '\0';
  return body;
}

PacketRead readPacket(const std::string& name, PacketRoom& room) {
  PacketRead result;
  // A FIFO put in a packet's place would hold the open, and the run's lock,
  // for good: anything but an ordinary file is refused before it is read.
  bool notRegular = false;
  long size = -1;
  autoPtr<FILE> file(openRegularFile(name.c_str(), true, &notRegular, &size));
  if (notRegular) {
    result.kind = PacketRead::Kind::kNotRegular;
    return result;
  }
  if (!file) {
    result.kind = PacketRead::Kind::kCannotOpen;
    result.openStatus = file.status();
    return result;
  }
  // Unbuffered, the stream reads nothing ahead: the read of a packet goes
  // straight into the room with one system call, and seeks cost no reads.
  std::setvbuf(file.get(), nullptr, _IONBF, 0);
  // Measured by the open, without a seek, so that a packet that fits the
  // room is read from where the open left the stream: open, read, close.
  if (size < 0) {
    result.kind = PacketRead::Kind::kNotRegular;
    return result;
  }
  if (static_cast<unsigned long>(size) > kMaxPacketBytes) {
    result.kind = PacketRead::Kind::kOverLimit;
    return result;
  }

  const std::size_t whole = static_cast<std::size_t>(size);
  const std::size_t needed = whole + kBodySlack;
  char* bytes = whole >= kPacketHeaderSize ? room.existing(needed) : nullptr;
  std::size_t got = 0;
  bool readWhole = false;
  if (bytes != nullptr) {
    got = std::fread(bytes, 1, whole, file.get());
    readWhole = got == whole;
  }
  Fault fault = readWhole ? packetBytesFault(bytes, whole) : packetFault(file.get(), size);
  if (!fault.text.empty()) {
    result.kind = PacketRead::Kind::kFault;
    result.fault = std::move(fault.text);
    result.endsEarly = fault.endsEarly;
    noteFileNow(file.get(), name, size, &result);
    return result;
  }
  if (!readWhole) {
    if (bytes == nullptr) bytes = room.make(needed);
    if (bytes == nullptr) {
      result.kind = PacketRead::Kind::kNoRoom;
      return result;
    }
    got = readFromStart(file.get(), bytes, whole);
  }
  noteFileNow(file.get(), name, size, &result);
  result.bytes = bytes;
  result.whole = whole;
  result.got = got;
  return result;
}

}  // namespace linktrail

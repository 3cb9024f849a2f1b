// What a packet's messages yield from their bytes alone: where each echomail
// message's text is, its area key, and the PATH part of its route
// (route/route_text.h). None of it depends on the
// run, so the read-ahead threads prepare it beside the reading; what depends on
// the order of the messages (the areas, the last tail, the records) is the
// scan's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "route/route_text.h"

namespace linktrail {

// An echomail message: an AREA line, then the text.
struct EchoMessage {
  std::size_t keyBegin = 0;  // its area key in PacketWalk::keys
  std::size_t keyEnd = 0;
  // The text after the echo tag: from the CR that ends the AREA line (or the
  // text's end) to the text's terminating zero, as offsets in the body.
  std::size_t text = 0;
  std::size_t length = 0;
  MessageRoute route;
};

struct PacketWalk {
  // Message headers looked at, the one that ends the walk included: the
  // run's message count.
  int32_t headers = 0;
  // The data ends inside a message, or right after one, without the word
  // that ends the packet: the file was cut short, or is still being written.
  bool cut = false;
  std::vector<EchoMessage> messages;
  std::string keys;
  std::vector<std::size_t> marks;
  std::string paths;
  // Whether this holds the walk of the packet at hand (the read-ahead made it).
  bool ready = false;

  // Empties it for the next packet, keeping the memory.
  void clear();
};

// Walks the packed messages of a packet body (the bytes after the 58-byte
// header) into `walk`, which is cleared first. body[size] must be readable
// and zero. Netmail packed with the echomail carries no AREA line and is
// passed over.
void walkPacket(const char* body, std::size_t size, PacketWalk* walk);

}  // namespace linktrail

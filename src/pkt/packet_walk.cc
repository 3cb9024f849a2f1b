#include "pkt/packet_walk.h"

#include <cstring>

#include "pkt/packet.h"
#include "route/kludge_search.h"
#include "run/area_statement.h"

namespace linktrail {

namespace {

// The zero that ends a string starting at `from`, inside data[0, size); null
// when the string runs to the end of the data.
const char* stringEnd(const char* data, std::size_t size, std::size_t from) {
  if (from >= size) return nullptr;
  return static_cast<const char*>(std::memchr(data + from, 0, size - from));
}

// The text of the packed message at data[p]: after its header, the date and
// time, to, from and subject, four zero-terminated strings. Null when one of
// them runs to the end of the data.
const char* messageText(const char* data, std::size_t size, std::size_t p) {
  std::size_t q = p + kMessageHeaderSize;
  for (int field = 0; field < 4; ++field) {
    const char* end = stringEnd(data, size, q);
    if (end == nullptr) return nullptr;
    q = static_cast<std::size_t>(end - data) + 1;
  }
  return data + q;
}

}  // namespace

void PacketWalk::clear() {
  headers = 0;
  cut = false;
  messages.clear();
  keys.clear();
  marks.clear();
  paths.clear();
  ready = false;
}

void walkPacket(const char* body, std::size_t size, PacketWalk* walk) {
  walk->clear();
  const auto* bytes = reinterpret_cast<const unsigned char*>(body);
  std::size_t p = 0;
  std::string key;  // one string for all the messages of the walk
  for (;;) {
    ++walk->headers;
    // Another type, or the zero word, ends the walk where the packet ends;
    // a message's type word without all of its message ends it at a cut.
    const bool message = p < size && wordAt(bytes + p) == kMessageType;
    if (!message) return;
    walk->cut = true;
    if (size - p < kMessageHeaderSize) return;
    const char* text = messageText(body, size, p);
    if (text == nullptr) return;
    const char* textEnd = stringEnd(body, size, static_cast<std::size_t>(text - body));
    if (textEnd == nullptr) return;
    walk->cut = false;
    if (textEnd - text >= 5 && std::memcmp(text, "AREA:", 5) == 0) {
      const char* tagEnd = static_cast<const char*>(
          std::memchr(text + 5, '\r', static_cast<std::size_t>(textEnd - text - 5)));
      if (tagEnd == nullptr) tagEnd = textEnd;
      EchoMessage& message = walk->messages.emplace_back();
      assignAreaKey(text + 5, tagEnd, &key);
      message.keyBegin = walk->keys.size();
      walk->keys += key;
      message.keyEnd = walk->keys.size();
      message.text = static_cast<std::size_t>(tagEnd - body);
      message.length = static_cast<std::size_t>(textEnd - tagEnd);
      prepareRoute(tagEnd, message.length, &walk->marks, &walk->paths, &message.route);
    }
    p = static_cast<std::size_t>(textEnd - body) + 1;
    walk->cut = p >= size;
    if (walk->cut || body[p] == '\0') return;
  }
}

}  // namespace linktrail

#include "pkt/packet_walk.h"

#include <cstring>

#include "pkt/kludge_search.h"
#include "pkt/packet.h"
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

bool startsLine(const char* text, std::size_t at) {
  return at > 0 && (text[at - 1] == '\r' || text[at - 1] == '\n');
}

// Gathers the values of the line-starting PATH kludges from `from` on. False
// when the message must add nothing because its PATH does not fit the route
// text: each system adds itself at the end of PATH, so what does not fit are
// the systems next to this node, and the last one that fits would come out
// as this node's direct neighbour, which it never was.
bool gatherPath(const char* text, std::size_t length, std::size_t from, PacketWalk* walk,
                std::size_t pathBegin) {
  std::size_t pos = from;
  while (length - pos > kPathLength) {
    const std::size_t found = findPathKludge(text, length, pos);
    if (found == kNotFound) break;
    const std::size_t used = walk->paths.size() - pathBegin;
    // Past the limit a kludge is neither read nor compared, but one that
    // starts a line still belongs to the route.
    if (used >= kRouteLimit) {
      if (startsLine(text, found)) return false;
      pos = found + kPathLength - 1;
      continue;
    }
    // Every kludge before the limit has its tail compared with the last one,
    // also one inside a line.
    walk->marks.push_back(found);
    // Only a kludge at the start of a line is one: a tosser leaves ^APATH:
    // inside a line alone, so that is quoted text, not routing.
    if (!startsLine(text, found)) {
      pos = found + kPathLength - 1;
      continue;
    }
    std::size_t value = found + kPathLength;
    while (text[value] == ' ') ++value;
    // The value runs to the line end (CR or LF) or to the end of the text.
    const std::size_t end = value + std::strcspn(text + value, "\r\n");
    const std::size_t room = kRouteSize - kOwnAddressRoom - used - 1;  // 1 for the blank
    if (end - value > room) return false;
    walk->paths.append(text + value, end - value);
    walk->paths.push_back(' ');
    pos = end;
  }
  return true;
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

void prepareRoute(const char* text, std::size_t length, PacketWalk* walk, MessageRoute* route) {
  // The route is the PATH after the last SEEN-BY line.
  const std::size_t anchor = findLastSeenBy(text, length);
  route->marksBegin = walk->marks.size();
  route->pathBegin = walk->paths.size();
  route->fits = gatherPath(text, length, anchor == kNotFound ? 0 : anchor, walk, route->pathBegin);
  route->marksEnd = walk->marks.size();
  route->pathEnd = walk->paths.size();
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
      prepareRoute(tagEnd, message.length, walk, &message.route);
    }
    p = static_cast<std::size_t>(textEnd - body) + 1;
    walk->cut = p >= size;
    if (walk->cut || body[p] == '\0') return;
  }
}

}  // namespace linktrail

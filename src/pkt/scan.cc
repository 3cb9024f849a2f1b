#include "pkt/scan.h"

#include <cstdio>
#include <cstring>

#include "lib/file_system.h"
#include "lib/owned.h"
#include "pkt/auto_add.h"
#include "pkt/packet.h"
#include "pkt/route.h"

namespace linktrail {

namespace {

// Extra room after the data, as the packet buffer always had: the zero after
// the data and the searches' look-ahead stay inside the buffer.
constexpr std::size_t kBodySlack = 128;

const char kIncorrectPacket[] = "Incorrect packet file (or version): %s\n";

// The zero that ends a string starting at `from`, inside data[0, size); null
// when the string runs to the end of the data.
const char* stringEnd(const char* data, std::size_t size, std::size_t from) {
  if (from >= size) return nullptr;
  return static_cast<const char*>(std::memchr(data + from, 0, size - from));
}

std::string tagOf(const char* begin, const char* end) {
  std::string tag(begin, end);
  for (char& c : tag)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return tag;
}

// The header checks in their order; true when the packet may be read.
bool packetPasses(FILE* file, long size) {
  if (size < static_cast<long>(kPacketHeaderSize)) return false;
  unsigned char last[2] = {1, 1};
  if (std::fseek(file, size - 2, SEEK_SET) != 0 || std::fread(last, 1, 2, file) != 2) return false;
  if (last[0] != 0 || last[1] != 0) return false;
  unsigned char header[kPacketHeaderSize] = {};
  if (std::fseek(file, 0, SEEK_SET) != 0) return false;
  if (std::fread(header, 1, kPacketHeaderSize, file) != kPacketHeaderSize) return false;
  return packetHeaderPasses(header);
}

}  // namespace

void scanPackets(RunState& run) {
  say(run, "Scan  pkt files: ");
  std::vector<char> body;
  for (const std::string& name : findFiles(run.PktPath.c_str(), "*.pkt")) {
    say(run, ".");
    ++run.packetCount;
    scanPacket(run, run.PktPath + name, &body);
  }
  say(run, "\n");
}

void scanPacket(RunState& run, const std::string& name) {
  std::vector<char> body;
  scanPacket(run, name, &body);
}

void scanPacket(RunState& run, const std::string& name, std::vector<char>* body) {
  autoPtr<FILE> file(name.c_str(), "rb");
  if (!file) {
    // Never read, so never deleted: it may be a good packet still being
    // written by the mailer.
    reportError(run, kIncorrectPacket, name.c_str());
    return;
  }
  long size = -1;
  if (std::fseek(file.get(), 0, SEEK_END) == 0) size = std::ftell(file.get());
  if (size < 0) {
    reportError(run, kIncorrectPacket, name.c_str());  // unmeasurable: keep it
    return;
  }
  if (!packetPasses(file.get(), size)) {
    reportError(run, kIncorrectPacket, name.c_str());
    file.close();
    if (run.KillPkt) removeFile(name.c_str());
    return;
  }

  const std::size_t expected = static_cast<std::size_t>(size) - kPacketHeaderSize;
  const std::size_t needed = static_cast<std::size_t>(size) + kBodySlack;
  if (body->size() < needed) body->resize(needed);
  std::size_t got = 0;
  if (std::fseek(file.get(), static_cast<long>(kPacketHeaderSize), SEEK_SET) == 0)
    got = std::fread(body->data(), 1, expected, file.get());
  (*body)[got] = '\0';
  file.close();
  // A packet whose body did not come in whole is walked as far as it was
  // read but kept, so that nothing of it is lost.
  if (run.KillPkt && got == expected) removeFile(name.c_str());
  walkMessages(run, body->data(), got, name);
}

void walkMessages(RunState& run, const char* data, std::size_t size, const std::string& packet) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(data);
  std::size_t p = 0;
  for (;;) {
    ++run.messageCount;
    if (size - p < kMessageHeaderSize || wordAt(bytes + p) != kMessageType) return;
    // Date and time, to, from, subject: four zero-terminated strings.
    std::size_t q = p + kMessageHeaderSize;
    for (int field = 0; field < 4; ++field) {
      const char* end = stringEnd(data, size, q);
      if (end == nullptr) return;
      q = static_cast<std::size_t>(end - data) + 1;
    }
    const char* text = data + q;
    const char* textEnd = stringEnd(data, size, q);
    if (textEnd == nullptr) return;  // cut text: the walk ends

    // Netmail packed with the echomail for the same link carries no AREA
    // line; it is passed over and the walk goes on behind it.
    if (textEnd - text >= 5 && std::memcmp(text, "AREA:", 5) == 0) {
      const char* tagEnd = static_cast<const char*>(
          std::memchr(text + 5, '\r', static_cast<std::size_t>(textEnd - text - 5)));
      if (tagEnd == nullptr) tagEnd = textEnd;
      const std::string tag = tagOf(text + 5, tagEnd);
      Area* area = run.AreaTable.find(tag);
      if (area == nullptr) area = autoAddArea(run, tag, packet);
      if (area != nullptr) {
        if (!area->loaded) area->loadBase(run.DataDir);
        addRoute(run, *area, tagEnd);
      }
    }

    p = static_cast<std::size_t>(textEnd - data) + 1;
    if (p >= size || data[p] == '\0') return;
  }
}

}  // namespace linktrail

#include "pkt/scan.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/file_names.h"
#include "lib/ascii.h"
#include "lib/file_system.h"
#include "lib/owned.h"
#include "pkt/auto_add.h"
#include "pkt/packet.h"
#include "pkt/read_ahead.h"
#include "pkt/route.h"
#include "run/area_statement.h"

namespace linktrail {

namespace {

// The reason in parentheses follows the name, so the line still begins as
// it always did for the scripts that look for it.
const char kIncorrectPacket[] = "Incorrect packet file (or version): %s (%s)\n";

void reportIncorrectPacket(RunState& run, const std::string& name, const std::string& reason) {
  reportError(run, kIncorrectPacket, escapeControls(systemName(name.c_str())).c_str(),
              reason.c_str());
}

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

// Hands an echomail message's route to its area. Netmail packed with the
// echomail for the same system carries no AREA line and is passed over.
void walkEchoMessage(RunState& run, const char* text, const char* textEnd, std::string* key,
                     const std::string& packet) {
  if (textEnd - text < 5 || std::memcmp(text, "AREA:", 5) != 0) return;
  const char* tagEnd = static_cast<const char*>(
      std::memchr(text + 5, '\r', static_cast<std::size_t>(textEnd - text - 5)));
  if (tagEnd == nullptr) tagEnd = textEnd;
  assignAreaKey(text + 5, tagEnd, key);
  Area* area = run.AreaTable.find(*key);
  if (area == nullptr) area = autoAddArea(run, *key, packet);
  if (area == nullptr) return;
  if (!area->loaded) {
    area->loadBase(run.DataDir);
    if (!area->readFailure.empty())
      reportFileFailure(run, "Linktrail: cannot read %s: %s; the area is left alone\n",
                        systemName(baseFileName(run.DataDir, area->tag).c_str()).c_str(),
                        area->readFailure.c_str());
  }
  // Routes added to a base that could not be read would be saved over it.
  if (area->readFailure.empty())
    addRoute(run, *area, tagEnd, static_cast<std::size_t>(textEnd - tagEnd));
}

}  // namespace

void scanPackets(RunState& run) {
  say(run, "Scan  pkt files: ");
  std::vector<std::string> names = findFiles(run.PktPath.c_str(), "*.pkt");
  for (std::string& name : names) name.insert(0, run.PktPath);
  std::vector<char> body;
  // The reader threads only read ahead: everything that depends on the order
  // of the packets happens here, in the order of the listing.
  ReadAhead ahead(names, run.readAhead);
  for (std::size_t i = 0; i < names.size(); ++i) {
    sayDot(run);
    ++run.packetCount;
    const PacketRead* read = ahead.take(i);
    if (read == nullptr || read->kind == PacketRead::Kind::kTooLarge)
      scanPacket(run, names[i], &body);
    else
      applyPacket(run, names[i], *read);
    ahead.release(i);
  }
  say(run, "\n");
}

void savePass(RunState& run) {
  const bool saved = run.AreaTable.saveChanged(run.DataDir, run.console, [&](const Area& area) {
    const int error = errno;
    reportFileFailure(run, "Linktrail: cannot save %s: %s\n",
                      systemName(baseFileName(run.DataDir, area.tag).c_str()).c_str(),
                      std::strerror(error));
  });
  // The packets stay when any base is not saved, or could not be read so that
  // its area took no routes: their routes are not all on disk, and the next
  // run reads them again (a hop seen twice on one day changes nothing).
  const bool allRead =
      std::none_of(run.AreaTable.begin(), run.AreaTable.end(),
                   [](const auto& entry) { return !entry.second.readFailure.empty(); });
  if (saved && allRead)
    for (const std::string& name : run.readPackets) removeFile(name.c_str());
  run.readPackets.clear();
}

void scanPacket(RunState& run, const std::string& name) {
  std::vector<char> body;
  scanPacket(run, name, &body);
}

void scanPacket(RunState& run, const std::string& name, std::vector<char>* body) {
  BufferRoom room(body);
  applyPacket(run, name, readPacket(name, room));
}

void applyPacket(RunState& run, const std::string& name, const PacketRead& read) {
  switch (read.kind) {
    case PacketRead::Kind::kCannotOpen:
      // Never read, so never deleted: it may be a good packet still being
      // written by the mailer.
      reportIncorrectPacket(run, name,
                            "cannot be opened: " + std::string(std::strerror(read.openError)));
      return;
    case PacketRead::Kind::kNotRegular:
      reportIncorrectPacket(run, name, "not a regular file");  // unmeasurable: keep it
      return;
    case PacketRead::Kind::kOversized:
      reportIncorrectPacket(run, name, "larger than the 64 MiB a packet may have");
      return;
    case PacketRead::Kind::kFault:
      reportIncorrectPacket(run, name, read.fault);
      if (run.KillPkt) removeFile(name.c_str());
      return;
    case PacketRead::Kind::kTooLarge:
      return;  // the caller reads it into a room that takes it
    case PacketRead::Kind::kRead:
      break;
  }
  const std::size_t expected = read.whole - kPacketHeaderSize;
  const std::size_t bodyGot = read.got > kPacketHeaderSize ? read.got - kPacketHeaderSize : 0;
  char* data = read.bytes + kPacketHeaderSize;
  data[bodyGot] = '\0';
  // A packet whose body did not come in whole is walked as far as it was
  // read but kept, so that nothing of it is lost. One read whole is deleted
  // only when its routes are on disk (savePass).
  if (run.KillPkt && bodyGot == expected) run.readPackets.push_back(name);
  walkMessages(run, data, bodyGot, name);
}

void walkMessages(RunState& run, const char* data, std::size_t size, const std::string& packet) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(data);
  std::size_t p = 0;
  std::string key;  // one string for all the messages of the walk
  for (;;) {
    ++run.messageCount;
    if (size - p < kMessageHeaderSize || wordAt(bytes + p) != kMessageType) return;
    const char* text = messageText(data, size, p);
    if (text == nullptr) return;
    const char* textEnd = stringEnd(data, size, static_cast<std::size_t>(text - data));
    if (textEnd == nullptr) return;  // cut text: the walk ends
    walkEchoMessage(run, text, textEnd, &key, packet);
    p = static_cast<std::size_t>(textEnd - data) + 1;
    if (p >= size || data[p] == '\0') return;
  }
}

}  // namespace linktrail

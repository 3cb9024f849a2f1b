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
#include "pkt/route.h"
#include "run/area_statement.h"

namespace linktrail {

namespace {

// Extra room after the data, as the packet buffer always had: the zero after
// the data and the searches' look-ahead stay inside the buffer.
constexpr std::size_t kBodySlack = 128;

constexpr unsigned long kMaxPacketBytes = 64UL << 20;

// The reason in parentheses follows the name, so the line still begins as
// it always did for the scripts that look for it.
const char kIncorrectPacket[] = "Incorrect packet file (or version): %s (%s)\n";

void reportIncorrectPacket(RunState& run, const std::string& name, const std::string& reason) {
  reportError(run, kIncorrectPacket, escapeControls(systemName(name.c_str())).c_str(),
              reason.c_str());
}

std::string tooShort(std::size_t size) {
  return "too short: " + std::to_string(size) + " bytes";
}

const char kNoEndMarker[] = "no end marker: the last two bytes are not zero";

// The zero that ends a string starting at `from`, inside data[0, size); null
// when the string runs to the end of the data.
const char* stringEnd(const char* data, std::size_t size, std::size_t from) {
  if (from >= size) return nullptr;
  return static_cast<const char*>(std::memchr(data + from, 0, size - from));
}

// The header checks in their order on the bytes of a whole packet; why the
// packet fails them, empty when it passes.
std::string packetBytesFault(const char* bytes, std::size_t size) {
  if (size < kPacketHeaderSize) return tooShort(size);
  if (bytes[size - 2] != 0 || bytes[size - 1] != 0) return kNoEndMarker;
  return packetHeaderFault(reinterpret_cast<const unsigned char*>(bytes));
}

// The same checks on the file, reading only what they look at.
std::string packetFault(FILE* file, long size) {
  if (size < static_cast<long>(kPacketHeaderSize)) return tooShort(static_cast<std::size_t>(size));
  unsigned char last[2] = {1, 1};
  if (std::fseek(file, size - 2, SEEK_SET) != 0 || std::fread(last, 1, 2, file) != 2)
    return "cannot be read";
  if (last[0] != 0 || last[1] != 0) return kNoEndMarker;
  unsigned char header[kPacketHeaderSize] = {};
  if (std::fseek(file, 0, SEEK_SET) != 0) return "cannot be read";
  if (std::fread(header, 1, kPacketHeaderSize, file) != kPacketHeaderSize) return "cannot be read";
  return packetHeaderFault(header);
}

// Bytes read from offset 0 into `to`, at most `count`.
std::size_t readFromStart(FILE* file, char* to, std::size_t count) {
  if (std::fseek(file, 0, SEEK_SET) != 0) return 0;
  return std::fread(to, 1, count, file);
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
  std::vector<char> body;
  for (const std::string& name : findFiles(run.PktPath.c_str(), "*.pkt")) {
    say(run, ".");
    ++run.packetCount;
    scanPacket(run, run.PktPath + name, &body);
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
  // A FIFO put in a packet's place would hold the open, and the run's lock,
  // for good: anything but an ordinary file is refused before it is read.
  bool notRegular = false;
  autoPtr<FILE> file(openRegularFile(name.c_str(), true, &notRegular));
  if (notRegular) {
    reportIncorrectPacket(run, name, "not a regular file");
    return;
  }
  if (!file) {
    // Never read, so never deleted: it may be a good packet still being
    // written by the mailer.
    reportIncorrectPacket(run, name,
                          "cannot be opened: " + std::string(std::strerror(openFailure())));
    return;
  }
  // Unbuffered, the stream reads nothing ahead: the read of a packet goes
  // straight into `body` with one system call, and seeks cost no reads.
  std::setvbuf(file.get(), nullptr, _IONBF, 0);
  // Measured without a seek, so that a packet that fits the buffer is read
  // from where the open left the stream: open, size, read, close.
  const long size = openFileSize(file.get());
  if (size < 0) {
    reportIncorrectPacket(run, name, "not a regular file");  // unmeasurable: keep it
    return;
  }
  // No mailer sends bundles of this size: such a file would only cost the
  // memory of the run. It stays where it is, unread.
  if (static_cast<unsigned long>(size) > kMaxPacketBytes) {
    reportIncorrectPacket(run, name, "larger than the 64 MiB a packet may have");
    return;
  }

  // A packet that fits the buffer is read whole at once and checked in
  // memory. A larger one is checked on the file first, so that the buffer
  // never grows for a file that is no packet; a packet that changed size
  // since it was measured is checked on the file as it is now.
  const std::size_t whole = static_cast<std::size_t>(size);
  const std::size_t needed = whole + kBodySlack;
  std::size_t got = 0;
  bool readWhole = false;
  if (whole >= kPacketHeaderSize && needed <= body->size()) {
    got = std::fread(body->data(), 1, whole, file.get());
    readWhole = got == whole;
  }
  const std::string fault =
      readWhole ? packetBytesFault(body->data(), whole) : packetFault(file.get(), size);
  if (!fault.empty()) {
    reportIncorrectPacket(run, name, fault);
    file.close();
    if (run.KillPkt) removeFile(name.c_str());
    return;
  }
  if (!readWhole) {
    if (body->size() < needed) {
      body->clear();  // nothing in it is kept, so nothing is copied
      body->resize(needed);
    }
    got = readFromStart(file.get(), body->data(), whole);
  }
  file.close();

  const std::size_t expected = whole - kPacketHeaderSize;
  const std::size_t bodyGot = got > kPacketHeaderSize ? got - kPacketHeaderSize : 0;
  char* data = body->data() + kPacketHeaderSize;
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

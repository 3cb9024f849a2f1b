#include "pkt/scan.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/file_names.h"
#include "lib/ascii.h"
#include "lib/file_system.h"
#include "lib/owned.h"
#include "pkt/packet.h"
#include "pkt/packet_walk.h"
#include "pkt/read_ahead.h"
#include "route/auto_add.h"
#include "route/route.h"
#include "route/route_recorders.h"

namespace linktrail {

namespace {

// The reason in parentheses follows the name, so the line still begins as
// it always did for the scripts that look for it.
const char kIncorrectPacket[] = "Incorrect packet file (or version): %s (%s)\n";

void reportIncorrectPacket(RunState& run, const std::string& name, const std::string& reason) {
  reportError(run, kIncorrectPacket, escapeControls(systemName(name.c_str())).c_str(),
              reason.c_str());
}

}  // namespace

void applyWalk(RunState& run, const char* body, const PacketWalk& walk, const std::string& packet,
               RouteRecorders* recorders) {
  run.messageCount += walk.headers;
  std::string key;       // one string for all the messages of the walk
  Area* area = nullptr;  // the area of `key`, when the last message had one
  for (const EchoMessage& message : walk.messages) {
    const char* keyBegin = walk.keys.data() + message.keyBegin;
    const std::size_t keyLength = message.keyEnd - message.keyBegin;
    // A tosser packs the messages of one area together: the last look-up
    // still holds, as the table's entries are never replaced.
    if (area == nullptr || key.size() != keyLength ||
        std::memcmp(key.data(), keyBegin, keyLength) != 0) {
      key.assign(keyBegin, keyLength);
      area = run.AreaTable.find(key);
      if (area == nullptr) area = autoAddArea(run, key, packet);
      if (area == nullptr) continue;
      if (!area->loaded) {
        area->loadBase(run.DataDir);
        if (!area->readStatus.ok())
          reportFileFailure(run, "Linktrail: cannot read %s: %s; the area is left alone\n",
                            systemBaseFileName(run.DataDir, area->tag).c_str(),
                            area->readStatus.reason().c_str());
      }
    }
    // Routes added to a base that could not be read would be saved over it.
    if (!area->readStatus.ok()) continue;
    const MessageRoute& route = message.route;
    if (!takeRoute(run, *area, body + message.text, message.length, walk.marks, route)) continue;
    const char* path = walk.paths.data() + route.pathBegin;
    const std::size_t length = route.pathEnd - route.pathBegin;
    const NodeAddress own = ownAddress(run, *area);
    if (recorders != nullptr && recorders->started())
      recorders->record(*area, own, path, length);
    else
      recordRoute(run.routeNumbers, *area, own, path, length, run.runDay);
  }
  keepLastTail(run);  // the packet's bytes are released after this
}

void applyRead(RunState& run, const std::string& name, const PacketRead& read, PacketWalk& walk,
               RouteRecorders* recorders) {
  switch (read.kind) {
    case PacketRead::Kind::kCannotOpen:
      // Never read, so never deleted: it may be a good packet still being
      // written by the mailer.
      reportIncorrectPacket(run, name, "cannot be opened: " + read.openStatus.reason());
      return;
    case PacketRead::Kind::kNotRegular:
      reportIncorrectPacket(run, name, "not a regular file");  // unmeasurable: keep it
      return;
    case PacketRead::Kind::kOverLimit:
      reportIncorrectPacket(run, name, "larger than the 64 MiB a packet may have");
      return;
    case PacketRead::Kind::kFault:
      reportIncorrectPacket(run, name, read.fault);
      if (run.KillPkt) removeFile(name.c_str());
      return;
    case PacketRead::Kind::kNoRoom:
      return;  // the caller reads it into a room that takes it
    case PacketRead::Kind::kRead:
      break;
  }
  const std::size_t expected = read.whole - kPacketHeaderSize;
  std::size_t bodyGot = 0;
  const char* data = packetBody(read, &bodyGot);
  // A packet whose body did not come in whole is walked as far as it was
  // read but kept, so that nothing of it is lost. One read whole is deleted
  // only when its routes are on disk (savePass).
  if (run.KillPkt && bodyGot == expected) run.readPackets.push_back(name);
  if (!walk.ready) walkPacket(data, bodyGot, &walk);
  applyWalk(run, data, walk, name, recorders);
}

void scanPackets(RunState& run) {
  say(run, "Scan  pkt files: ");
  std::vector<std::string> names = findFiles(run.PktPath.c_str(), "*.pkt");
  for (std::string& name : names) name.insert(0, run.PktPath);
  std::vector<char> body;
  PacketWalk walk;  // of the packets the scan thread reads itself
  RouteRecorders recorders(run.readAhead.recorders, run.runDay);
  // The reader threads only read ahead and the recorders only record:
  // everything that depends on the order of the packets happens here, in the
  // order of the listing.
  ReadAhead ahead(names, run.readAhead);
  for (std::size_t i = 0; i < names.size(); ++i) {
    sayDot(run);
    ++run.packetCount;
    ReadAhead::Packet* taken = ahead.take(i);
    if (taken == nullptr || taken->read.kind == PacketRead::Kind::kNoRoom) {
      BufferRoom room(&body);
      applyRead(run, names[i], readPacket(names[i], room), walk, &recorders);
    } else {
      applyRead(run, names[i], taken->read, taken->walk, &recorders);
    }
    ahead.release(i);
  }
  recorders.finish();
  say(run, "\n");
}

void savePass(RunState& run) {
  const bool saved = run.AreaTable.saveChanged(
      run.DataDir, run.console, [&](const Area& area, const Status& failure) {
        reportFileFailure(run, "Linktrail: cannot save %s: %s\n",
                          systemBaseFileName(run.DataDir, area.tag).c_str(),
                          failure.reason().c_str());
      });
  // The packets stay when any base is not saved, or could not be read so that
  // its area took no routes: their routes are not all on disk, and the next
  // run reads them again (a hop seen twice on one day changes nothing).
  const bool allRead =
      std::none_of(run.AreaTable.begin(), run.AreaTable.end(),
                   [](const auto& entry) { return !entry.second.readStatus.ok(); });
  if (saved && allRead)
    for (const std::string& name : run.readPackets) removeFile(name.c_str());
  run.readPackets.clear();
}

}  // namespace linktrail

#include "pkt/scan.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "base/file_names.h"
#include "lib/ascii.h"
#include "lib/file_system.h"
#include "lib/owned.h"
#include "pkt/packet.h"
#include "pkt/packet_walk.h"
#include "pkt/read_ahead.h"
#include "route/area_revival.h"
#include "route/auto_add.h"
#include "route/route.h"
#include "route/route_events.h"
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

// A mailer or tosser that writes a packet straight into PktPath leaves it
// short of its end for as long as it writes: a packet that ends early and
// was written less than this many seconds ago may still grow into a good
// one. Deleted now, its mail would go into a file without a name.
constexpr long long kSettleSeconds = 60;

// Why, with KillPkt, a packet stays where it is for the next run, neither
// walked nor deleted; empty when it does not. `endsEarly` says how it ends
// too early, empty when it does not.
std::string unfinishedReason(const PacketRead& read, const std::string& endsEarly) {
  if (read.sizeChanged) return "its size changed while it was read";
  if (endsEarly.empty()) return {};
  // No time, or a time ahead of the clock, tells that the writer is done.
  if (read.writtenAgo.has_value() && *read.writtenAgo >= kSettleSeconds) return {};
  return endsEarly;
}

void reportUnfinished(RunState& run, const std::string& name, const std::string& reason) {
  reportError(run, "Packet file not complete yet, left for the next run: %s (%s)\n",
              escapeControls(systemName(name.c_str())).c_str(), reason.c_str());
}

// How a packet read whole ends too early: the header alone, which a
// finished packet would follow with at least its end word, or a message cut
// off, whose last two bytes were zero by chance.
std::string endsEarly(const PacketRead& read, const PacketWalk& walk) {
  if (read.whole == kPacketHeaderSize) return "only a header: 58 bytes";
  if (walk.cut) return "a message runs past the end";
  return {};
}

// The event file takes the scan's events after the bases: a run that fails
// to write it has still saved its routes, and says so with status 4.
void writeScanEvents(RunState& run) {
  if (run.EventFile <= 0 || run.events.empty()) return;
  stampEvents(run.events);
  const std::string name = eventFileName(run.DataDir);
  if (const Status added = appendEvents(name, run.events); !added.ok())
    reportFileFailure(run, "Linktrail: cannot add the events to %s: %s\n",
                      systemName(name.c_str()).c_str(), added.reason().c_str());
  run.events.clear();
}

// A route taken goes to the area's recorder, or is recorded here when none
// runs.
void recordTaken(RunState& run, Area& area, std::string_view path, RouteRecorders* recorders) {
  const NodeAddress own = ownAddress(run, area);
  if (recorders != nullptr && recorders->started())
    recorders->record(area, own, path.data(), path.size());
  else
    recordRoute(run.routeNumbers, area, own, path.data(), path.size(), run.runDay);
}

void forgetNewFeeds(RunState& run) {
  for (auto& entry : run.AreaTable)
    if (!entry.second.newFeeds.empty()) std::vector<NodeAddress>().swap(entry.second.newFeeds);
}

}  // namespace

void applyWalk(RunState& run, const char* body, const PacketWalk& walk, const std::string& packet,
               RouteRecorders* recorders, ScanEvents* events) {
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
      area = routeArea(run, key, packet);
      if (area == nullptr) continue;
    }
    // Routes added to a base that could not be read would be saved over it.
    if (!area->readStatus.ok()) continue;
    const MessageRoute& route = message.route;
    if (!takeRoute(run, *area, body + message.text, message.length, walk.marks, route)) continue;
    const std::string_view path(walk.paths.data() + route.pathBegin,
                                route.pathEnd - route.pathBegin);
    if (events != nullptr)
      events->noteRoute(run, key, packet, body + message.text, message.length, path.data(),
                        path.size(), ownAddress(run, *area));
    recordTaken(run, *area, path, recorders);
  }
  keepLastTail(run);  // the packet's bytes are released after this
}

void applyRead(RunState& run, const std::string& name, const PacketRead& read, PacketWalk& walk,
               RouteRecorders* recorders, ScanEvents* events) {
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
      if (run.KillPkt) {
        const std::string reason = unfinishedReason(read, read.endsEarly ? read.fault : "");
        if (!reason.empty()) {
          reportUnfinished(run, name, reason);
          return;
        }
      }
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
  if (!walk.ready) walkPacket(data, bodyGot, &walk);
  const bool readWhole = bodyGot == expected;
  if (run.KillPkt) {
    // The next run reads the packet whole, its messages counted then.
    const std::string reason = unfinishedReason(read, readWhole ? endsEarly(read, walk) : "");
    if (!reason.empty()) {
      reportUnfinished(run, name, reason);
      return;
    }
  }
  // A packet whose body did not come in whole is walked as far as it was
  // read but kept, so that nothing of it is lost. One read whole is deleted
  // only when its routes are on disk (savePass).
  if (run.KillPkt && readWhole) run.readPackets.push_back(name);
  applyWalk(run, data, walk, name, recorders, events);
}

void scanPackets(RunState& run) {
  say(run, "Scan  pkt files: ");
  std::vector<std::string> names = findFiles(run.PktPath.c_str(), "*.pkt");
  for (std::string& name : names) name.insert(0, run.PktPath);
  std::vector<char> body;
  PacketWalk walk;  // of the packets the scan thread reads itself
  RouteRecorders recorders(run.readAhead.recorders, run.runDay);
  // Without the event file the routes are not looked at for loops at all.
  std::unique_ptr<ScanEvents> events;
  if (run.EventFile > 0) events = std::make_unique<ScanEvents>();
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
      applyRead(run, names[i], readPacket(names[i], room), walk, &recorders, events.get());
    } else {
      applyRead(run, names[i], taken->read, taken->walk, &recorders, events.get());
    }
    ahead.release(i);
  }
  recorders.finish();
  if (events)
    events->collectFeeds(run);
  else
    forgetNewFeeds(run);
  say(run, "\n");
  for (const std::string& key : run.revivedAreas) say(run, revivedAreaLine(key).c_str());
}

void savePass(RunState& run) {
  const bool saved = run.AreaTable.saveChanged(
      run.DataDir, run.console,
      [&](const Area& area, const Status& failure) {
        reportFileFailure(run, "Linktrail: cannot save %s: %s\n",
                          systemBaseFileName(run.DataDir, area.tag).c_str(),
                          failure.reason().c_str());
      },
      [&](const Status& failure) { reportUnsynced(run, failure); });
  bool areaLinesDown = true;
  if (run.areaLines) {
    if (const Status synced = run.areaLines->syncData(); !synced.ok()) {
      areaLinesDown = false;
      reportFileFailure(run, "Linktrail: cannot sync %s: %s\n",
                        systemName(run.cfgFile->c_str()).c_str(), synced.reason().c_str());
    }
    run.areaLines.reset();
  }
  // The packets stay when any base is not saved or its name not on the disk,
  // when an AREA line they asked for is not on the disk, or a base could not
  // be read so that its area took no routes: their routes are not all on the
  // disk, and the next run reads them again (a hop seen twice on one day
  // changes nothing).
  const bool allRead =
      std::none_of(run.AreaTable.begin(), run.AreaTable.end(),
                   [](const auto& entry) { return !entry.second.readStatus.ok(); });
  if (saved && areaLinesDown && allRead)
    for (const std::string& name : run.readPackets) removeFile(name.c_str());
  run.readPackets.clear();
  writeScanEvents(run);
}

}  // namespace linktrail

/*
 * Turns loops on message routes, new feeds and new areas into entries appended to run.events. A
 * message's route goes through the loop finder; a loop already known for that area only raises its
 * event's count, and a new one gets an event until the area's cap is reached. What goes over a cap
 * is added up in one left-out event per area. Events are remembered by their index, so entries
 * must not be removed or reordered while the same ScanEvents is in use.
 */
#include "route/route_events.h"

#include <cstring>

namespace linktrail {

namespace {

// The area key and the loop's systems, as one key of the loops met.
std::string loopKey(const std::string& key, const std::vector<NodeAddress>& loop) {
  // The line break parts the area key from the systems: area X with 1/2 1/3 1/2 gives "X", a line
  // break, then " 1/2 1/3 1/2". The same ring entered at 1/3 gives another key.
  std::string text = key + '\n';
  for (const NodeAddress& address : loop) {
    text += ' ';
    text += std::to_string(address.net);
    text += '/';
    text += std::to_string(address.node);
  }
  return text;
}

// The value of the message's ^AMSGID: kludge, which must begin a line; empty
// when it has none.
std::string msgidOf(const char* text, std::size_t length) {
  static const char kMsgid[] = "\x01MSGID:";
  const std::size_t kludge = sizeof kMsgid - 1;
  for (std::size_t p = 0; p + kludge <= length; ++p) {
    const void* found = std::memchr(text + p, '\x01', length - p);
    if (found == nullptr) break;
    p = static_cast<std::size_t>(static_cast<const char*>(found) - text);
    const bool lineStart = p == 0 || text[p - 1] == '\r' || text[p - 1] == '\n';
    // The length test comes before memcmp, which would otherwise read past the text when a control
    // byte stands near its end.
    if (!lineStart || p + kludge > length || std::memcmp(text + p, kMsgid, kludge) != 0) continue;
    std::size_t value = p + kludge;
    while (value < length && text[value] == ' ') ++value;
    std::size_t end = value;
    while (end < length && text[end] != '\r' && text[end] != '\n' && text[end] != '\0') ++end;
    // A MSGID is a line of at most a few dozen bytes; a longer value is cut.
    return std::string(text + value, std::min<std::size_t>(end - value, 128));
  }
  return {};
}

std::string baseName(const std::string& packet) {
  const std::size_t cut = packet.find_last_of("\\/:");
  return cut == std::string::npos ? packet : packet.substr(cut + 1);
}

}  // namespace

void ScanEvents::leaveOut(RunState& run, const std::string& key, uint32_t loops, uint32_t feeds) {
  AreaCount& count = counts_[key];
  // An index of -1 means the area has no left-out event yet; later calls add to the one made here.
  if (count.leftOutIndex == static_cast<std::size_t>(-1)) {
    count.leftOutIndex = run.events.size();
    Event event;
    event.kind = EventKind::kLeftOut;
    event.area = key;
    event.count = 0;
    run.events.push_back(std::move(event));
  }
  run.events[count.leftOutIndex].count += loops;
  run.events[count.leftOutIndex].value += feeds;
}

void ScanEvents::noteRoute(RunState& run, const std::string& key, const std::string& packet,
                           const char* text, std::size_t length, const char* path,
                           std::size_t pathLength, const NodeAddress& own) {
  if (!finder_.find(path, pathLength, own, &loop_)) return;
  std::string loopAt = loopKey(key, loop_);
  const auto found = known_.find(loopAt);
  if (found != known_.end()) {
    ++run.events[found->second].count;
    return;
  }
  AreaCount& count = counts_[key];
  // A path over the cap is not put into known_, so each further message with it adds one to the
  // left-out count.
  if (count.loops >= kMaxLoopEvents) {
    leaveOut(run, key, 1, 0);
    return;
  }
  ++count.loops;
  Event event;
  event.kind = EventKind::kLoop;
  event.area = key;
  event.path = loop_;
  event.packet = baseName(packet);
  event.msgid = msgidOf(text, length);
  // The size before push_back is the index the event is about to get.
  known_.emplace(std::move(loopAt), run.events.size());
  run.events.push_back(std::move(event));
}

// Reads and empties newFeeds without a lock, so no recorder may still be adding to them.
void ScanEvents::collectFeeds(RunState& run) {
  for (auto& [key, area] : run.AreaTable) {
    if (area.newFeeds.empty()) continue;
    std::size_t kept = 0;
    for (const NodeAddress& from : area.newFeeds) {
      if (kept == kMaxFeedEvents) {
        // The whole remainder is counted at once: with three feeds over the cap, this adds 3 and
        // the loop ends.
        leaveOut(run, key, 0, static_cast<uint32_t>(area.newFeeds.size() - kept));
        break;
      }
      ++kept;
      Event event;
      event.kind = EventKind::kNewFeed;
      event.area = key;
      event.system = from;
      run.events.push_back(std::move(event));
    }
    area.newFeeds.clear();
    area.newFeeds.shrink_to_fit();
  }
}

void noteNewArea(RunState& run, const std::string& key) {
  if (run.EventFile <= 0) return;
  Event event;
  event.kind = EventKind::kNewArea;
  event.area = key;
  run.events.push_back(std::move(event));
}

}  // namespace linktrail

/*
 * Turns what the clean pass does to each area into events and adds them to the event file. Around
 * the ageing of an area, before() stores its feeds and after() compares them with the ones left,
 * so the two calls must come in pairs for the same area. Events gather in events_ until write()
 * ages the file and appends them. With usable_ false nothing is recorded or written.
 */
#include "clean/clean_events.h"

#include <algorithm>

#include "base/file_names.h"
#include "lib/file_system.h"

namespace linktrail {

namespace {

void reportEventFailure(RunState& run, const char* what, const Status& failure) {
  reportFileFailure(run, "Linktrail: cannot %s %s: %s\n", what,
                    systemName(eventFileName(run.DataDir).c_str()).c_str(),
                    failure.reason().c_str());
}

}  // namespace

CleanEvents::CleanEvents(RunState& run) : usable_(run.EventFile > 0) {
  if (!usable_) return;
  // Seeds silent_ with the silences on file, so that after() can tell an old one from a new one.
  const Status read = readEventFile(
      eventFileName(run.DataDir), [&](std::size_t, std::string_view, const Event* event) {
        if (event != nullptr && event->kind == EventKind::kSilentFeed)
          silent_.emplace(event->area, event->system.net, event->system.node, event->value);
      });
  if (!read.ok()) {
    usable_ = false;
    reportEventFailure(run, "read", read);
  }
}

std::vector<CleanEvents::Feed> CleanEvents::feedsInto(const std::vector<link>& records,
                                                      const NodeAddress& own) {
  std::vector<Feed> feeds;
  for (const link& r : records) {
    if (r.toNet != own.net || r.toNode != own.node) continue;
    const NodeAddress from{r.fromNet, r.fromNode};
    // Several records from one address become one feed with the latest day: 100 and 120 give 120.
    auto known = std::find_if(feeds.begin(), feeds.end(),
                              [&](const Feed& feed) { return feed.from == from; });
    if (known == feeds.end())
      feeds.push_back({from, r.lastSeen});
    else
      known->lastSeen = std::max(known->lastSeen, r.lastSeen);
  }
  return feeds;
}

void CleanEvents::before(const RunState& run, const Area& area) {
  before_.clear();
  if (!usable_) return;
  before_ = feedsInto(area.records, ownAddress(run, area));
}

void CleanEvents::after(RunState& run, const std::string& key, const Area& area) {
  if (!usable_) return;
  const std::vector<Feed> now = feedsInto(area.records, ownAddress(run, area));
  for (const Feed& feed : before_) {
    const bool kept = std::any_of(now.begin(), now.end(),
                                  [&](const Feed& other) { return other.from == feed.from; });
    if (kept) continue;
    Event event;
    event.kind = EventKind::kLostFeed;
    event.area = key;
    event.system = feed.from;
    event.value = feed.lastSeen;
    events_.push_back(std::move(event));
  }
  for (const Feed& feed : now) {
    // Signed 64-bit arithmetic, so a lastSeen ahead of runDay gives a negative age instead of
    // wrapping. With runDay 1000 and SilentDays 30, a feed last seen on 970 is not yet silent, one
    // on 969 is.
    if (int64_t{run.runDay} - int64_t{feed.lastSeen} <= run.SilentDays) continue;
    // The emplace both tests and remembers; a feed heard again has a new lastSeen, so its next
    // silence counts as new.
    if (!silent_.emplace(key, feed.from.net, feed.from.node, feed.lastSeen).second) continue;
    Event event;
    event.kind = EventKind::kSilentFeed;
    event.area = key;
    event.system = feed.from;
    event.value = feed.lastSeen;
    events_.push_back(std::move(event));
  }
}

void CleanEvents::killed(const std::string& key, const Area& area) {
  if (!usable_) return;
  Event event;
  event.kind = EventKind::kAreaKilled;
  event.area = key;
  // A negative keepDays would become a huge number in the cast.
  event.value = static_cast<uint32_t>(std::max(area.keepDays, 0));
  events_.push_back(std::move(event));
}

void CleanEvents::write(RunState& run) {
  if (!usable_) return;
  const std::string name = eventFileName(run.DataDir);
  std::size_t dropped = 0;
  const uint32_t keep = static_cast<uint32_t>(run.EventFile);
  // Guards the unsigned subtraction: with keep 30, runDay 1000 gives 970 and runDay 20 gives 0.
  const uint32_t oldestKept = run.runDay > keep ? run.runDay - keep : 0;
  if (const Status aged = ageEventFile(name, eventTempFileName(run.DataDir), oldestKept, &dropped);
      !aged.ok())
    reportEventFailure(run, "age the events of", aged);
  if (events_.empty()) return;
  stampEvents(events_);
  if (const Status added = appendEvents(name, events_); !added.ok())
    reportEventFailure(run, "add the events to", added);
  events_.clear();
}

}  // namespace linktrail

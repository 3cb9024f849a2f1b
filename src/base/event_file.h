// The event file: what changed in the routes, one event a line with its
// local date and time, written by the scan and the clean pass and read by the
// views and by -t. A line is text a sysop can grep:
//   2026-12-26 21:30:05 loop SU.GENERAL 3 5020/1,5020/2,5030/7,5020/1 0E8D5400.PKT 2:5020/1 5f3a
// (doc/formats.md has every kind). The file only grows by whole lines
// appended at its end, and shrinks when the clean pass drops the events
// older than the keep age through a new file put in its place. Per area and
// day the loop and feed events are capped, so that a hostile inbound cannot
// make it grow without bound; what the caps leave out is counted on a line of
// its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/node_address.h"
#include "lib/status.h"

namespace linktrail {

enum class EventKind {
  kLoop,        // a message's route met one system twice
  kNewFeed,     // the first hop into this node from a system
  kNewArea,     // an area the scan created
  kLostFeed,    // a feed into this node dropped by ageing
  kSilentFeed,  // a feed into this node that crossed SilentDays without a hop
  kAreaKilled,  // an area the clean pass killed
  kLeftOut,     // events the caps left out
};

struct Event {
  uint32_t day = 0;  // day number (base/day_number.h) of the local date
  int hour = 0;
  int minute = 0;
  int second = 0;
  EventKind kind = EventKind::kNewArea;
  std::string area;               // the area key
  std::vector<NodeAddress> path;  // kLoop: the route from the system's first appearance to its next
  NodeAddress system;             // kNewFeed, kLostFeed, kSilentFeed: the feeding system
  // kLoop: messages; kLeftOut: loop messages left out.
  uint32_t count = 1;
  // kLostFeed, kSilentFeed: the day the feed was last seen; kAreaKilled:
  // the area's keep time in days; kLeftOut: feed events left out.
  uint32_t value = 0;
  std::string packet;  // kLoop: the packet's name; empty when not known
  std::string msgid;   // kLoop: the message's MSGID; empty when it had none
};

// Loop paths (distinct) and feed events recorded per area and day, at most.
inline constexpr std::size_t kMaxLoopEvents = 16;
inline constexpr std::size_t kMaxFeedEvents = 32;
// A longer line is no event line (a loop path fills at most a route's text).
inline constexpr std::size_t kMaxEventLine = 16384;
inline constexpr int32_t kDefaultEventKeepDays = 400;

// The line of an event, without its line end.
std::string eventLine(const Event& event);
// Reads a line (without its line end); false when it is no event line.
bool parseEventLine(std::string_view line, Event* event);
// The kind's word on the line ("loop", "new-feed", ...).
const char* eventWord(EventKind kind);

// Reads the event file line by line: `line` gets each line's number, its
// text and its event, or null for a line that is no event line. A missing
// file has no lines; the failure to open or read it otherwise (a link, which
// is not followed, included).
Status readEventFile(
    const std::string& name,
    const std::function<void(std::size_t number, std::string_view text, const Event* event)>& line);

// Appends `events` as lines, within the caps of their day (the events of that
// day in the file count): a loop on a path already recorded that day is let
// through, as its count adds to that event's. The lines go through a link
// never, begin on a line of their own, and are on the disk when it returns;
// when they cannot all be written the file is cut back to its old length.
// The failure names the file.
Status appendEvents(const std::string& name, const std::vector<Event>& events);

// Gives the events without a date (day 0) the local date and time now.
void stampEvents(std::vector<Event>& events);

// Drops the events of days before `oldestKept` through a new file under
// `temp` that takes the file's place; nothing is written when no event is
// that old. Lines that are no event lines stay. `dropped` gets the number of
// events dropped.
Status ageEventFile(const std::string& name, const std::string& temp, uint32_t oldestKept,
                    std::size_t* dropped);

}  // namespace linktrail

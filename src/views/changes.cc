/*
 * Reads events back from the event file and words them as lines of text. loadRouteEvents gathers
 * them in one reading, through a callback that sorts each event into the loops by area, the recent
 * changes, or both. The other functions format one line each, from an event or from the run's
 * settings.
 */
#include "views/changes.h"

#include <cstdio>

#include "base/day_number.h"
#include "base/file_names.h"
#include "lib/date_time.h"
#include "lib/file_system.h"
#include "views/text_view.h"

namespace linktrail {

namespace {

std::string dateText(uint32_t day) {
  const CalendarDate date = calendarDate(day);
  char text[16];
  // The remainder keeps the year within four digits, so the text fits its buffer.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year % 10000, date.month, date.day);
  return text;
}

std::string pathText(const std::vector<NodeAddress>& path) {
  std::string text;
  for (const NodeAddress& address : path) {
    if (!text.empty()) text += " -> ";
    text += addressText(address);
  }
  return text;
}

}  // namespace

RouteEvents loadRouteEvents(RunState& run) {
  RouteEvents events;
  if (run.EventFile <= 0) return events;
  events.on = true;
  // Today counts as one of the days: with runDay 100 and ChangeDays 7, first is 94, and days 94 to
  // 100 are kept. Signed 64-bit arithmetic lets first fall below zero instead of wrapping.
  const int64_t first = int64_t{run.runDay} - run.ChangeDays + 1;
  const std::string name = eventFileName(run.DataDir);
  const Status read = readEventFile(name, [&](std::size_t, std::string_view, const Event* event) {
    if (event == nullptr) return;
    // Stands before the day test on purpose: loops takes every loop event read, whatever its day
    // and without summing, while recent holds only the window.
    if (event->kind == EventKind::kLoop) events.loops[event->area].push_back(*event);
    if (int64_t{event->day} < first || event->day > run.runDay) return;
    // A loop of the same path on the same day is one change, its messages
    // summed over the lines the runs of that day appended.
    if (event->kind == EventKind::kLoop)
      for (Event& known : events.recent)
        if (known.kind == EventKind::kLoop && known.day == event->day &&
            known.area == event->area && known.path == event->path) {
          // Two runs on one day that met the same loop with 3 and 2 messages leave one entry with
          // count 5.
          known.count += event->count;
          return;
        }
    events.recent.push_back(*event);
  });
  // Events delivered before a failure stay in the result, which is returned all the same.
  if (!read.ok())
    reportFileFailure(run, "Linktrail: cannot read %s: %s\n", systemName(name.c_str()).c_str(),
                      read.reason().c_str());
  return events;
}

std::string changeLine(const Event& event) {
  char time[8];
  std::snprintf(time, sizeof time, "%02d:%02d", event.hour % 100, event.minute % 100);
  std::string line = dateText(event.day) + ' ' + time + ' ' + printable(event.area) + ": ";
  // The meaning of event.value depends on the kind: a day number for lost and silent feeds, a
  // length in days for a killed area, and a number of feed events for kLeftOut.
  switch (event.kind) {
    case EventKind::kLoop:
      line += "loop " + pathText(event.path) + ", " + std::to_string(event.count) +
              (event.count == 1 ? " message" : " messages");
      break;
    case EventKind::kNewFeed:
      line += "new feed from " + addressText(event.system);
      break;
    case EventKind::kNewArea:
      line += "new area";
      break;
    case EventKind::kLostFeed:
      line +=
          "lost feed from " + addressText(event.system) + ", last seen " + dateText(event.value);
      break;
    case EventKind::kSilentFeed:
      line +=
          "silent feed from " + addressText(event.system) + ", last seen " + dateText(event.value);
      break;
    case EventKind::kAreaKilled:
      line += "area killed, its keep time " + std::to_string(event.value) + " days";
      break;
    case EventKind::kLeftOut:
      line += "left out by the caps: " + std::to_string(event.count) + " loop messages, " +
              std::to_string(event.value) + " feed events";
      break;
  }
  return line;
}

std::string changesHead(const RunState& run, std::size_t changes) {
  return "Changes of the last " + std::to_string(run.ChangeDays) +
         (run.ChangeDays == 1 ? " day: " : " days: ") +
         (changes == 0 ? std::string("none") : std::to_string(changes));
}

std::string asOfLine(const RunState& run) {
  const LocalTime now = localTime();
  char text[24];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", now.year % 10000, now.month % 100,
                now.day % 100, now.hour % 100, now.minute % 100);
  // Zone 0 means none was given, so the prefix is left out; zone 2 puts "2:" before the address.
  const std::string zone = run.AddressZone > 0 ? std::to_string(run.AddressZone) + ":" : "";
  return std::string("as of ") + text + ", node " + zone + addressText(run.Address);
}

}  // namespace linktrail

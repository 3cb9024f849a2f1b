// Fuzzes the event file as it comes from disk: the line reader over any
// bytes (cut lines, garbage, long lines, CR LF), the line parser, whose
// events must write back as lines that read the same, and the capped append
// and the ageing over such a file, which must keep every line that is no
// event line.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "base/day_number.h"
#include "base/event_file.h"
#include "fuzz_target.h"
#include "support/temp_dir.h"

namespace linktrail::fuzz {
namespace {

int fuzzOne(const uint8_t* data, std::size_t size) {
  static test::TempDir dir;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  dir.write("events.txt", bytes);
  const std::string name = dir.name("events.txt");
  std::size_t garbage = 0;
  std::vector<Event> events;
  const Status read = readEventFile(name, [&](std::size_t, std::string_view text, const Event* e) {
    if (e == nullptr) {
      ++garbage;
      return;
    }
    const std::string line = eventLine(*e);
    Event again;
    check(parseEventLine(line, &again), "an event's line does not read back");
    check(eventLine(again) == line, "an event's line reads back as another");
    check(line.size() <= text.size() + 8 || e->kind == EventKind::kLoop,
          "a line grew when written again");
    if (events.size() < 64) events.push_back(*e);
  });
  check(read.ok(), "a regular file could not be read");
  const Status added = appendEvents(name, events);
  check(added.ok(), "the append failed");
  std::size_t dropped = 0;
  const Status aged = ageEventFile(name, dir.name("events.tmp"), dayNumber(2026, 1, 1), &dropped);
  check(aged.ok(), "the ageing failed");
  std::size_t garbageAfter = 0;
  const Status reread = readEventFile(name, [&](std::size_t, std::string_view, const Event* e) {
    if (e == nullptr) ++garbageAfter;
  });
  check(reread.ok(), "the aged file could not be read");
  // A cut last line gets its line end before the append; every other line
  // that is no event line stays as it was.
  check(garbageAfter == garbage, "a line that is no event line was lost");
  return 0;
}

}  // namespace
}  // namespace linktrail::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  return linktrail::fuzz::fuzzOne(data, size);
}

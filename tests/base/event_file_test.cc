// The event file's lines, its reading, its capped append and its ageing.
#include "base/event_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/day_number.h"
#include "support/temp_dir.h"

namespace linktrail {
namespace {

using test::TempDir;

// The time is fixed at 21:30:05 to match the expected lines; fields not set here keep the defaults
// of Event.
Event at(uint32_t day, EventKind kind, const std::string& area) {
  Event event;
  event.day = day;
  event.hour = 21;
  event.minute = 30;
  event.second = 5;
  event.kind = kind;
  event.area = area;
  return event;
}

Event loop(uint32_t day, const std::string& area, std::vector<NodeAddress> path) {
  Event event = at(day, EventKind::kLoop, area);
  event.path = std::move(path);
  return event;
}

const uint32_t kDay = dayNumber(2026, 12, 26);

TEST(EventFile, EachKindHasItsLineAndReadsBack) {
  Event looped = loop(kDay, "SU.GENERAL", {{5020, 1}, {5020, 2}, {5030, 7}, {5020, 1}});
  looped.count = 3;
  looped.packet = "0E8D5400.PKT";
  // The message id is the last field of the line, so the space in it needs no escape.
  looped.msgid = "2:5020/1 5f3a";
  Event feed = at(kDay, EventKind::kNewFeed, "SU.GENERAL");
  feed.system = {5030, 7};
  Event lost = at(kDay, EventKind::kLostFeed, "A");
  lost.system = {2, 3};
  // What value means depends on the kind: here it is a day number, written as a date, while for a
  // killed area it is written as a plain number.
  lost.value = dayNumber(2026, 11, 1);
  Event killed = at(kDay, EventKind::kAreaKilled, "B");
  killed.value = 60;
  Event left = at(kDay, EventKind::kLeftOut, "C");
  left.count = 12;
  left.value = 3;
  // A space separates fields and a backslash starts an escape, so both are written as \x and two
  // hex digits, as is the control byte. The empty packet and message id become "-" to keep their
  // places.
  Event odd = loop(kDay, "X Y\\\x01", {{1, 2}, {1, 2}});
  const struct {
    Event event;
    const char* line;
  } cases[] = {
      {looped,
       "2026-12-26 21:30:05 loop SU.GENERAL 3 5020/1,5020/2,5030/7,5020/1 0E8D5400.PKT "
       "2:5020/1 5f3a"},
      {feed, "2026-12-26 21:30:05 new-feed SU.GENERAL 5030/7"},
      {at(kDay, EventKind::kNewArea, "N"), "2026-12-26 21:30:05 new-area N"},
      {lost, "2026-12-26 21:30:05 lost-feed A 2/3 2026-11-01"},
      {killed, "2026-12-26 21:30:05 area-killed B 60"},
      {left, "2026-12-26 21:30:05 left-out C 12 3"},
      {odd, "2026-12-26 21:30:05 loop X\\x20Y\\x5C\\x01 1 1/2,1/2 - -"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(eventLine(c.event), c.line);
    Event back;
    ASSERT_TRUE(parseEventLine(c.line, &back)) << c.line;
    // Writing the parsed event again checks every field the line carries. The area is compared on
    // its own as well, to show that its escapes were really undone.
    EXPECT_EQ(eventLine(back), c.line);
    EXPECT_EQ(back.area, c.event.area);
  }
}

TEST(EventFile, GarbageIsNoEventLine) {
  // Each line breaks one rule: dates and hours must exist, a loop needs a count above zero and a
  // path of at least two nodes, no field may be absent or extra, an escape needs both digits, and
  // a control byte may not stand unescaped.
  const char* garbage[] = {
      "",
      "garbage",
      "2026-13-01 00:00:00 new-area X",
      "2026-02-30 00:00:00 new-area X",
      "2026-12-26 24:00:00 new-area X",
      "2026-12-26 21:30:05 nonsense X",
      "2026-12-26 21:30:05 new-area",
      "2026-12-26 21:30:05 new-area X extra",
      "2026-12-26 21:30:05 new-feed X 5020",
      "2026-12-26 21:30:05 loop X 0 1/2,1/3 - -",
      "2026-12-26 21:30:05 loop X 1 1/2 - -",
      "2026-12-26 21:30:05 loop X 1 1/2,1/3 -",
      "2026-12-26 21:30:05 loop X\\x4 1 1/2,1/3 - -",
      "2026-12-26 21:30:05 new-area X\x01",
      "2026-12-26 21:30:0",
  };
  for (const char* line : garbage) {
    Event event;
    EXPECT_FALSE(parseEventLine(line, &event)) << line;
  }
}

TEST(EventFile, ReadingNamesEveryLineAndSkipsNothing) {
  TempDir dir;
  // The three lines end in LF, in CR LF and in nothing at all; the text handed over must be free
  // of line ends in each case.
  dir.write("e.txt", "2026-12-26 21:30:05 new-area A\ngarbage\r\n2026-12-26 21:30:05 new-area B");
  std::vector<std::string> seen;
  ASSERT_TRUE(
      readEventFile(dir.name("e.txt"), [&](std::size_t n, std::string_view text, const Event* e) {
        // Lines are numbered from 1, and a null event marks a line that could not be parsed.
        seen.push_back(std::to_string(n) + (e ? " event " : " garbage ") + std::string(text));
      }).ok());
  EXPECT_EQ(seen,
            (std::vector<std::string>{"1 event 2026-12-26 21:30:05 new-area A", "2 garbage garbage",
                                      "3 event 2026-12-26 21:30:05 new-area B"}));
  // A missing file reads as one without lines: the status is good and the callback is not called.
  EXPECT_TRUE(readEventFile(dir.name("missing.txt"), [](auto, auto, auto) { FAIL(); }).ok());
}

// A line that went through two CR LF conversions reads as the same event
// before the ageing copies it and after.
TEST(EventFile, ALineWithTwoCarriageReturnsReadsTheSameBeforeAndAfterAgeing) {
  TempDir dir;
  dir.write("e.txt", "2026-12-26 21:30:05 new-area A\r\r\n2025-01-01 00:00:00 new-area B\n");
  const auto kinds = [&] {
    std::string seen;
    EXPECT_TRUE(
        readEventFile(dir.name("e.txt"), [&](std::size_t, std::string_view, const Event* e) {
          seen += e ? 'e' : 'g';
        }).ok());
    return seen;
  };
  EXPECT_EQ(kinds(), "ee");
  std::size_t dropped = 0;
  // The limit is 2026-01-01, so only area B of 2025 goes and one line is left to read.
  ASSERT_TRUE(
      ageEventFile(dir.name("e.txt"), dir.name("e.tmp"), dayNumber(2026, 1, 1), &dropped).ok());
  EXPECT_EQ(dropped, 1u);
  EXPECT_EQ(kinds(), "e");
}

TEST(EventFile, AppendStartsOnALineOfItsOwn) {
  TempDir dir;
  // The cut line has no line end. The append has to supply one first, or the new event would be
  // glued to the remains and lost with them.
  dir.write("e.txt", "2026-12-26 21:30:05 new-are");  // cut by a crash
  ASSERT_TRUE(appendEvents(dir.name("e.txt"), {at(kDay, EventKind::kNewArea, "A")}).ok());
  EXPECT_EQ(dir.read("e.txt"), "2026-12-26 21:30:05 new-are\n2026-12-26 21:30:05 new-area A\n");
}

TEST(EventFile, CapsPerAreaAndDayCountWhatTheyLeaveOut) {
  TempDir dir;
  const std::string name = dir.name("e.txt");
  std::vector<Event> first;
  // All but one of the day's places for area A are taken, each by a path of its own.
  for (int32_t i = 0; i < static_cast<int32_t>(kMaxLoopEvents) - 1; ++i)
    first.push_back(loop(kDay, "A", {{1, i}, {2, 2}, {1, i}}));
  ASSERT_TRUE(appendEvents(name, first).ok());
  // A later run of the same day: one more distinct path fits, a known one
  // always does (its count adds up), the rest is counted.
  std::vector<Event> second{
      loop(kDay, "A", {{1, 0}, {2, 2}, {1, 0}}),     loop(kDay, "A", {{9, 9}, {2, 2}, {9, 9}}),
      loop(kDay, "A", {{8, 8}, {2, 2}, {8, 8}}),     loop(kDay, "A", {{7, 7}, {2, 2}, {7, 7}}),
      loop(kDay + 1, "A", {{7, 7}, {2, 2}, {7, 7}}), loop(kDay, "B", {{7, 7}, {2, 2}, {7, 7}})};
  // The first run wrote no feeds, so the full cap fits and the last two are left out.
  for (int32_t i = 0; i < static_cast<int32_t>(kMaxFeedEvents) + 2; ++i) {
    Event feed = at(kDay, EventKind::kNewFeed, "A");
    feed.system = {3, i};
    second.push_back(feed);
  }
  ASSERT_TRUE(appendEvents(name, second).ok());
  std::size_t loops = 0;
  std::size_t feeds = 0;
  std::vector<std::string> leftOut;
  ASSERT_TRUE(readEventFile(name, [&](std::size_t, std::string_view text, const Event* e) {
                ASSERT_NE(e, nullptr);
                if (e->kind == EventKind::kLoop && e->area == "A" && e->day == kDay) ++loops;
                if (e->kind == EventKind::kNewFeed) ++feeds;
                if (e->kind == EventKind::kLeftOut) leftOut.emplace_back(text);
              }).ok());
  // The sum is kMaxLoopEvents - 1 from the first run, then 9/9, then the repeated 1/0.
  EXPECT_EQ(loops, kMaxLoopEvents + 1);  // the known path's second line included
  EXPECT_EQ(feeds, kMaxFeedEvents);
  // One line sums up both kinds for the area and day: two loops and two feeds.
  EXPECT_EQ(leftOut, std::vector<std::string>{"2026-12-26 21:30:05 left-out A 2 2"});
}

TEST(EventFile, AppendNeverGoesThroughALink) {
  TempDir dir;
  dir.write("secret", "keep");
  std::error_code made;
  // Following the link would add the event to "secret", so the append must fail instead. Some
  // systems do not let every user create links, hence the skip.
  std::filesystem::create_symlink(dir.path("secret"), dir.path("e.txt"), made);
  if (made) GTEST_SKIP() << "no links here: " << made.message();
  EXPECT_FALSE(appendEvents(dir.name("e.txt"), {at(kDay, EventKind::kNewArea, "A")}).ok());
  EXPECT_EQ(dir.read("secret"), "keep");
}

TEST(EventFile, AgeingDropsOldEventsAndKeepsTheRest) {
  TempDir dir;
  const std::string name = dir.name("e.txt");
  dir.write("e.txt",
            "2025-01-01 00:00:00 new-area OLD\n"
            "garbage\n"
            "2026-12-26 21:30:05 new-area NEW\n");
  std::size_t dropped = 0;
  // OLD lies 724 days before kDay, beyond the limit of 400. The garbage line has no day to judge
  // by and is kept.
  ASSERT_TRUE(ageEventFile(name, dir.name("e.tmp"), kDay - 400, &dropped).ok());
  EXPECT_EQ(dropped, 1u);
  EXPECT_EQ(dir.read("e.txt"), "garbage\n2026-12-26 21:30:05 new-area NEW\n");
  EXPECT_FALSE(dir.exists("e.tmp"));
  // dropped still holds 1 from the first call, so the 0 shows that each call sets the count
  // afresh.
  ASSERT_TRUE(ageEventFile(name, dir.name("e.tmp"), kDay - 400, &dropped).ok());
  EXPECT_EQ(dropped, 0u);
}

TEST(DayNumber, CalendarDateIsTheInverse) {
  // The range crosses 1900 and 2100, which are not leap years, and 2000, which is. Steps of 13
  // days can miss a given 29 February, so one is checked separately below.
  for (uint32_t day = dayNumber(1899, 12, 25); day < dayNumber(2101, 1, 5); day += 13) {
    const CalendarDate date = calendarDate(day);
    EXPECT_EQ(dayNumber(date.year, date.month, date.day), day);
  }
  const CalendarDate leap = calendarDate(dayNumber(2024, 2, 29));
  EXPECT_EQ(leap.year * 10000 + leap.month * 100 + leap.day, 20240229);
}

}  // namespace
}  // namespace linktrail

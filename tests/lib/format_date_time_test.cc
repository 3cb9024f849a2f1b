// The date-and-time text by the national settings: the four date orders, the
// separators, and the 12-hour clock with its designators.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "lib/date_time.h"

namespace linktrail {
namespace {

// Starts from a default NationalFormat, so the fields not set here, such as s1159 and s2359, keep
// their defaults; the 12-hour rows rely on that for "am" and "pm". A separator longer than its
// array is cut to fit and stays terminated.
NationalFormat national(int32_t iDate, const char* sDate, int32_t iTime, const char* sTime) {
  NationalFormat format;
  format.iDate = iDate;
  std::snprintf(format.sDate, sizeof format.sDate, "%s", sDate);
  format.iTime = iTime;
  std::snprintf(format.sTime, sizeof format.sTime, "%s", sTime);
  return format;
}

TEST(FormatDateTime, DefaultsAreDayMonthYearAnd24Hours) {
  EXPECT_EQ(formatDateTime({2003, 12, 21, 14, 5, 9}, NationalFormat{}), "21.12.2003  14:05:09");
  EXPECT_EQ(formatDateTime({2026, 1, 2, 0, 0, 0}, NationalFormat{}), "02.01.2026  00:00:00");
}

// Day 4 and month 3 differ, so swapping them changes the text.
TEST(FormatDateTime, DateOrders) {
  const LocalTime when{2026, 3, 4, 5, 6, 7};
  EXPECT_EQ(formatDateTime(when, national(0, "/", 1, ":")), "03/04/2026  05:06:07");
  EXPECT_EQ(formatDateTime(when, national(1, ".", 1, ":")), "04.03.2026  05:06:07");
  EXPECT_EQ(formatDateTime(when, national(2, "-", 1, ":")), "2026-03-04  05:06:07");
  EXPECT_EQ(formatDateTime(when, national(3, "-", 1, ":")), "2026-04-03  05:06:07");
  // An iDate of 7 gives day, month, year, as 1 does. With iTime 2 no designator follows the time,
  // as with 1.
  EXPECT_EQ(formatDateTime(when, national(7, "", 2, "")), "04032026  050607");
  EXPECT_EQ(formatDateTime(when, national(1, "//", 1, "::")), "04//03//2026  05::06::07");
}

TEST(FormatDateTime, TwelveHourClock) {
  const NationalFormat twelve = national(1, ".", 0, ":");
  // The rows sit at the edges of each half day: hours 0 and 12 both print as 12, and 13 starts
  // again at 01.
  const struct {
    int hour;
    const char* text;
  } rows[] = {
      {0, "01.02.2026  12:30:00 am"},  {1, "01.02.2026  01:30:00 am"},
      {11, "01.02.2026  11:30:00 am"}, {12, "01.02.2026  12:30:00 pm"},
      {13, "01.02.2026  01:30:00 pm"}, {23, "01.02.2026  11:30:00 pm"},
  };
  for (const auto& row : rows)
    EXPECT_EQ(formatDateTime({2026, 2, 1, row.hour, 30, 0}, twelve), row.text) << row.hour;

  NationalFormat own = twelve;
  std::strcpy(own.s1159, "AM");
  // An empty designator still leaves the space before it, so hour 21 ends in "09:00:00 ".
  std::strcpy(own.s2359, "");
  EXPECT_EQ(formatDateTime({2026, 2, 1, 9, 0, 0}, own), "01.02.2026  09:00:00 AM");
  EXPECT_EQ(formatDateTime({2026, 2, 1, 21, 0, 0}, own), "01.02.2026  09:00:00 ");
}

}  // namespace
}  // namespace linktrail

// Day numbers of the path base: the Julian Day Number of a Gregorian calendar
// date minus one, so 1 January 1970 is 2440587 and 1 January 2000 is 2451544.
#pragma once

#include <cstdint>

namespace linktrail {

uint32_t dayNumber(int year, int month, int day);

// The Gregorian calendar date of a day number, the inverse of dayNumber.
struct CalendarDate {
  int year = 1970;
  int month = 1;
  int day = 1;
};
CalendarDate calendarDate(uint32_t dayNumber);

}  // namespace linktrail

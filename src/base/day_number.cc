#include "base/day_number.h"

namespace linktrail {

uint32_t dayNumber(int year, int month, int day) {
  // The usual integer form of the Gregorian-to-JDN conversion, with March as
  // the first month so that the leap day comes last.
  const int64_t a = (14 - month) / 12;
  const int64_t y = int64_t{year} + 4800 - a;
  const int64_t m = month + 12 * a - 3;
  const int64_t jdn = day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
  return static_cast<uint32_t>(jdn - 1);
}

CalendarDate calendarDate(uint32_t dayNumber) {
  // The inverse of the conversion above (Richards' algorithm).
  const int64_t jdn = int64_t{dayNumber} + 1;
  const int64_t f = jdn + 1401 + (((4 * jdn + 274277) / 146097) * 3) / 4 - 38;
  const int64_t e = 4 * f + 3;
  const int64_t g = (e % 1461) / 4;
  const int64_t h = 5 * g + 2;
  CalendarDate date;
  date.day = static_cast<int>((h % 153) / 5 + 1);
  date.month = static_cast<int>((h / 153 + 2) % 12 + 1);
  date.year = static_cast<int>(e / 1461 - 4716 + (14 - date.month) / 12);
  return date;
}

}  // namespace linktrail

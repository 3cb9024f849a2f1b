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

}  // namespace linktrail

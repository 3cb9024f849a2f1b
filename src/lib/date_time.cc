/*
 * Builds the text in two halves through one buffer: the date in the order iDate selects, then the
 * time on a 12- or 24-hour clock, with the half-day designator last.
 */
#include "lib/date_time.h"

#include <cstdio>

namespace linktrail {

std::string formatDateTime(const LocalTime& when, const NationalFormat& format) {
  char text[48];
  int used = 0;
  switch (format.iDate) {
    case 0:
      used = std::snprintf(text, sizeof text, "%02d%s%02d%s%d", when.month, format.sDate, when.day,
                           format.sDate, when.year);
      break;
    case 2:
      used = std::snprintf(text, sizeof text, "%d%s%02d%s%02d", when.year, format.sDate, when.month,
                           format.sDate, when.day);
      break;
    case 3:
      used = std::snprintf(text, sizeof text, "%d%s%02d%s%02d", when.year, format.sDate, when.day,
                           format.sDate, when.month);
      break;
    // 1 and every unlisted value put the day first.
    default:
      used = std::snprintf(text, sizeof text, "%02d%s%02d%s%d", when.day, format.sDate, when.month,
                           format.sDate, when.year);
      break;
  }
  int hour = when.hour;
  const char* designator = "";
  const bool twelveHour = format.iTime == 0;
  if (twelveHour) {
    // Chosen before hour is changed: 0 becomes 12 with s1159, 12 stays 12 with s2359, 13 becomes
    // 1.
    designator = hour < 12 ? format.s1159 : format.s2359;
    if (hour == 0) hour = 12;
    if (hour > 12) hour -= 12;
  }
  // snprintf returns the length it wanted, which may be more than fits, so the copy stops at 47
  // characters. It must be taken before text is reused for the time.
  std::string result(text, static_cast<std::size_t>(used) < sizeof text
                               ? static_cast<std::size_t>(used)
                               : sizeof text - 1);
  std::snprintf(text, sizeof text, "  %02d%s%02d%s%02d", hour, format.sTime, when.minute,
                format.sTime, when.second);
  result += text;
  if (twelveHour) {
    result += ' ';
    result += designator;
  }
  return result;
}

}  // namespace linktrail

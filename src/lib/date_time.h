// Local date and time and the national text form used in the log header and
// in the dated comments written into the configuration file.
#pragma once

#include <cstdint>
#include <string>

namespace linktrail {

struct LocalTime {
  int year = 1970;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// The national settings that shape the text; the defaults are those used when
// the system has none.
struct NationalFormat {
  int32_t iDate = 1;  // 0 M/D/Y, 1 D.M.Y, 2 Y.M.D, 3 Y.D.M
  char sDate[3] = ".";
  int32_t iTime = 1;  // 0 12-hour clock, else 24-hour
  char sTime[3] = ":";
  char s1159[4] = "am";
  char s2359[4] = "pm";
};

// Platform services.
LocalTime localTime();
NationalFormat nationalFormat();

// Formats a moment by the national settings, e.g. "21.12.2003  14:05:09".
std::string formatDateTime(const LocalTime& when, const NationalFormat& format);

// The current local date and time in the system's national format.
std::string dateTimeText();

}  // namespace linktrail

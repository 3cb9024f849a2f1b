#include "lib/date_time.h"

#include <ctime>

namespace linktrail {

LocalTime localTime() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  ::localtime_r(&now, &parts);
  return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
          parts.tm_hour,        parts.tm_min,     parts.tm_sec};
}

// POSIX systems have no profile of national settings: the defaults apply,
// day.month.year and a 24-hour clock.
NationalFormat nationalFormat() {
  return NationalFormat{};
}

}  // namespace linktrail

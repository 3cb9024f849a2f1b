// The local clock and the national settings of OS/2: the "PM_National"
// application of the user and system profiles. An empty separator is taken
// as the user set it.
#include "lib/date_time.h"

#include <os2api.h>

namespace linktrail {

LocalTime localTime() {
  DATETIME now{};
  DosGetDateTime(&now);
  return {now.year, now.month, now.day, now.hours, now.minutes, now.seconds};
}

namespace {

constexpr const char* kApp = "PM_National";

template <std::size_t N>
void profileText(const char* key, const char* fallback, char (&buffer)[N]) {
  PrfQueryProfileString(HINI_PROFILE, kApp, key, fallback, buffer, static_cast<ULONG>(N));
}

}  // namespace

NationalFormat nationalFormat() {
  NationalFormat format;
  format.iDate = PrfQueryProfileInt(HINI_PROFILE, kApp, "iDate", 1);
  profileText("sDate", ".", format.sDate);
  format.iTime = PrfQueryProfileInt(HINI_PROFILE, kApp, "iTime", 1);
  profileText("sTime", ":", format.sTime);
  profileText("s1159", "am", format.s1159);
  profileText("s2359", "pm", format.s2359);
  return format;
}

}  // namespace linktrail

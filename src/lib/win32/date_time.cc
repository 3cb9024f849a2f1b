// The local clock and the national settings of Win32: the "Intl" section of
// the system profile (the user's regional settings).
#include "lib/date_time.h"

#include <windows.h>

#include <cstring>

namespace linktrail {

LocalTime localTime() {
  SYSTEMTIME now;
  ::GetLocalTime(&now);
  return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
}

namespace {

int32_t profileInt(const char* key, int32_t fallback) {
  return static_cast<int32_t>(::GetProfileIntA("Intl", key, fallback));
}

template <std::size_t N>
void profileText(const char* key, const char* fallback, char (&buffer)[N]) {
  ::GetProfileStringA("Intl", key, fallback, buffer, static_cast<DWORD>(N));
}

}  // namespace

NationalFormat nationalFormat() {
  NationalFormat format;
  format.iDate = profileInt("iDate", 1);
  profileText("sDate", ".", format.sDate);
  format.iTime = profileInt("iTime", 1);
  profileText("sTime", ":", format.sTime);
  profileText("s1159", "am", format.s1159);
  profileText("s2359", "pm", format.s2359);
  // A separator set to nothing would run the numbers together.
  if (format.sDate[0] == '\0') std::strcpy(format.sDate, ".");
  if (format.sTime[0] == '\0') std::strcpy(format.sTime, ":");
  return format;
}

}  // namespace linktrail

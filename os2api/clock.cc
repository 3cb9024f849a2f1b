// The clock of the emulated system: the host's local time.
#include <time.h>

#include "os2api.h"

APIRET DosGetDateTime(DATETIME* pdt) {
  if (pdt == nullptr) return ERROR_INVALID_PARAMETER;
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  tm parts{};
  ::localtime_r(&now.tv_sec, &parts);
  pdt->hours = static_cast<UCHAR>(parts.tm_hour);
  pdt->minutes = static_cast<UCHAR>(parts.tm_min);
  pdt->seconds = static_cast<UCHAR>(parts.tm_sec);
  // Nanoseconds to hundredths, 0 to 99: 987654321 gives 98.
  pdt->hundredths = static_cast<UCHAR>(now.tv_nsec / 10000000);
  pdt->day = static_cast<UCHAR>(parts.tm_mday);
  // tm_mon runs from 0 to 11, and tm_year counts from 1900.
  pdt->month = static_cast<UCHAR>(parts.tm_mon + 1);
  pdt->year = static_cast<USHORT>(parts.tm_year + 1900);
  // tm_gmtoff counts seconds east of UTC, while this field gets minutes west, hence the sign:
  // 10800 (UTC+3) gives -180.
  pdt->timezone = static_cast<SHORT>(-parts.tm_gmtoff / 60);
  pdt->weekday = static_cast<UCHAR>(parts.tm_wday);
  return NO_ERROR;
}

// The current date and time in the system's national format. It reads the
// clock and the national settings, which are platform services, so it is
// built into every platform library, not into the portable one.
#include "lib/date_time.h"

namespace linktrail {

std::string dateTimeText() {
  return formatDateTime(localTime(), nationalFormat());
}

}  // namespace linktrail

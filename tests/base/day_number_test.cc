// Day numbers: the scale of lastSeen and runDay.
#include "base/day_number.h"

#include <gtest/gtest.h>

namespace linktrail {
namespace {

TEST(DayNumber, KnownDates) {
  EXPECT_EQ(dayNumber(1970, 1, 1), 2440587u);
  EXPECT_EQ(dayNumber(2000, 1, 1), 2451544u);
  EXPECT_EQ(dayNumber(2000, 3, 1) - dayNumber(2000, 2, 28), 2u);  // leap year
  EXPECT_EQ(dayNumber(1900, 3, 1) - dayNumber(1900, 2, 28), 1u);  // not one
}

}  // namespace
}  // namespace linktrail

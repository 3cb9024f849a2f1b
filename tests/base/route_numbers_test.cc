// The run's numbering of route texts: one number per distinct text in the
// order first met, the same number whenever it comes again, and no number
// for new texts once the table is full.
#include "base/route_numbers.h"

#include <gtest/gtest.h>

#include <string>

namespace linktrail {
namespace {

uint32_t numberOf(RouteNumbers& routes, const std::string& text) {
  return routes.numberOf(text.data(), text.size());
}

TEST(RouteNumbers, OneNumberPerTextInTheOrderFirstMet) {
  RouteNumbers routes;
  // Texts that differ only in their length or in one byte of their last,
  // partial word or of a whole word are different routes.
  const std::string texts[] = {
      "5020/1 2 3  200/7", "5020/1 2 3  200/7 ", "5020/1 2 4  200/7", "5020/9 2 3  200/7", "", "1"};
  for (uint32_t i = 0; i < std::size(texts); ++i) EXPECT_EQ(numberOf(routes, texts[i]), i);
  for (uint32_t i = 0; i < std::size(texts); ++i) EXPECT_EQ(numberOf(routes, texts[i]), i);
  EXPECT_EQ(routes.size(), std::size(texts));
}

TEST(RouteNumbers, AFullTableKeepsItsNumbersAndGivesNoMore) {
  RouteNumbers routes;
  for (uint32_t i = 0; i < RouteNumbers::kMaxRoutes; ++i)
    ASSERT_EQ(numberOf(routes, "5020/" + std::to_string(i) + " 200/7"), i);
  EXPECT_EQ(numberOf(routes, "5020/1 200/1"), RouteNumbers::kNone);
  EXPECT_EQ(numberOf(routes, "5020/77 200/7"), 77u);
  // Text is bounded too: one route longer than all the room gets no number.
  RouteNumbers other;
  EXPECT_EQ(numberOf(other, std::string(RouteNumbers::kMaxText + 1, '1')), RouteNumbers::kNone);
  EXPECT_EQ(numberOf(other, "1/1"), 0u);
}

}  // namespace
}  // namespace linktrail

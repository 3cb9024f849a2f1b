// The run's numbering of route texts: one number per distinct text in the
// order first met, the same number whenever it comes again, and no number
// for new texts once the table is full.
#include "base/route_numbers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// A crafted inbound could hold texts that all hash to one place: each search
// stays bounded, and the texts beyond the bound get no number.
TEST(RouteNumbers, TextsMadeToCrowdOnePlaceCostABoundedSearch) {
  // Places in the first table, of 1,024 entries.
  const auto placeOf = [](const std::string& text) {
    return RouteNumbers::hashOf(text.data(), text.size()) % 1024;
  };
  const uint64_t crowded = placeOf("1/0 200/7");
  std::vector<std::string> crowd;
  std::string elsewhere;
  for (int n = 0; crowd.size() < RouteNumbers::kMaxProbe + 2; ++n) {
    const std::string text = "1/" + std::to_string(n) + " 200/7";
    const uint64_t place = placeOf(text);
    if (place == crowded) crowd.push_back(text);
    if (elsewhere.empty() && (place - crowded) % 1024 > 2 * RouteNumbers::kMaxProbe)
      elsewhere = text;
  }
  RouteNumbers routes;
  for (uint32_t i = 0; i < RouteNumbers::kMaxProbe; ++i) EXPECT_EQ(numberOf(routes, crowd[i]), i);
  EXPECT_EQ(numberOf(routes, crowd[RouteNumbers::kMaxProbe]), RouteNumbers::kNone);
  EXPECT_EQ(numberOf(routes, crowd[RouteNumbers::kMaxProbe + 1]), RouteNumbers::kNone);
  EXPECT_EQ(numberOf(routes, crowd[RouteNumbers::kMaxProbe - 1]), RouteNumbers::kMaxProbe - 1);
  EXPECT_EQ(numberOf(routes, elsewhere), RouteNumbers::kMaxProbe);
}

}  // namespace
}  // namespace linktrail

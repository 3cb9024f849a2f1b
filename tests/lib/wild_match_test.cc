#include "lib/wild_match.h"

#include <gtest/gtest.h>

namespace linktrail {
namespace {

struct WildCase {
  const char* pattern;
  const char* text;
  int expected;
};

class WildMatchCaseIgnored : public ::testing::TestWithParam<WildCase> {};

TEST_P(WildMatchCaseIgnored, MatchesWholeText) {
  const WildCase& c = GetParam();
  EXPECT_EQ(wildMatch(c.pattern, c.text, 0), c.expected) << c.pattern << " vs " << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, WildMatchCaseIgnored,
    ::testing::Values(WildCase{"a*z", "AZ", 1}, WildCase{"a*z", "abcz", 1},
                      WildCase{"a*z", "A-Z", 1}, WildCase{"a*z", "AZB", 0},
                      WildCase{"?b", "Ab", 1}, WildCase{"?b", "b", 0}, WildCase{"?b", "Abc", 0},
                      WildCase{"[a-c]x", "Bx", 1}, WildCase{"[a-c]x", "dx", 0},
                      WildCase{"[!a-c]x", "dx", 1}, WildCase{"[!a-c]x", "Cx", 0},
                      WildCase{"[!a-c]x", "x", 0}, WildCase{"[]]x", "]x", 1},
                      WildCase{"[]]x", "ax", 0}, WildCase{"[ab", "[ab", 1},
                      WildCase{"[ab", "a", 0}, WildCase{"", "", 1}, WildCase{"", "a", 0},
                      WildCase{"*", "", 1}, WildCase{"*", "anything", 1},
                      WildCase{"a\\*b", "a*b", 1}, WildCase{"a\\*b", "axb", 0},
                      WildCase{"fido/*", "FIDO/TEST", 1}, WildCase{"fido/*", "FIDONET.A", 0},
                      WildCase{"r50.[!s]*", "R50.TECH", 1},
                      WildCase{"r50.[!s]*", "R50.SYSOP", 0}, WildCase{"r50.[!s]*", "R50", 0},
                      WildCase{"??", "SU", 1}, WildCase{"??", "A", 0}, WildCase{"??", "ABC", 0},
                      WildCase{"*.pkt", "FOO.PKT", 1}, WildCase{"[a-]", "-", 1},
                      WildCase{"[\\]]", "]", 1}, WildCase{"\xa0", "\x80", 1},
                      WildCase{"\xe0", "\x90", 1}, WildCase{"\xf1", "\xf0", 0},
                      WildCase{"\xf3", "\xf2", 1}));

TEST(WildMatch, CaseFlagMakesLettersExact) {
  EXPECT_EQ(wildMatch("a*z", "AZ", 1), 0);
  EXPECT_EQ(wildMatch("a*z", "az", 1), 1);
}

TEST(WildMatch, TrailingBackslashNeverReadsPastThePattern) {
  EXPECT_EQ(wildMatch("a\\", "a\\", 0), 1);
  EXPECT_EQ(wildMatch("a\\", "a", 0), 0);
  EXPECT_EQ(wildMatch("[a\\", "[a\\", 0), 1);
  EXPECT_EQ(wildMatch("[\\", "x", 0), 0);
}

}  // namespace
}  // namespace linktrail

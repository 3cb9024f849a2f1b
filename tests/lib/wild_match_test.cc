#include "lib/wild_match.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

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
    ::testing::Values(
        WildCase{"a*z", "AZ", 1}, WildCase{"a*z", "abcz", 1}, WildCase{"a*z", "A-Z", 1},
        WildCase{"a*z", "AZB", 0}, WildCase{"?b", "Ab", 1}, WildCase{"?b", "b", 0},
        WildCase{"?b", "Abc", 0}, WildCase{"[a-c]x", "Bx", 1}, WildCase{"[a-c]x", "dx", 0},
        WildCase{"[!a-c]x", "dx", 1}, WildCase{"[!a-c]x", "Cx", 0}, WildCase{"[!a-c]x", "x", 0},
        WildCase{"[]]x", "]x", 1}, WildCase{"[]]x", "ax", 0}, WildCase{"[ab", "[ab", 1},
        WildCase{"[ab", "a", 0}, WildCase{"", "", 1}, WildCase{"", "a", 0}, WildCase{"*", "", 1},
        WildCase{"*", "anything", 1}, WildCase{"a\\*b", "a*b", 1}, WildCase{"a\\*b", "axb", 0},
        WildCase{"fido/*", "FIDO/TEST", 1}, WildCase{"fido/*", "FIDONET.A", 0},
        WildCase{"r50.[!s]*", "R50.TECH", 1}, WildCase{"r50.[!s]*", "R50.SYSOP", 0},
        WildCase{"r50.[!s]*", "R50", 0}, WildCase{"??", "SU", 1}, WildCase{"??", "A", 0},
        WildCase{"??", "ABC", 0}, WildCase{"*.pkt", "FOO.PKT", 1}, WildCase{"[a-]", "-", 1},
        WildCase{"[\\]]", "]", 1}, WildCase{"\xa0", "\x80", 1}, WildCase{"\xe0", "\x90", 1},
        WildCase{"\xf1", "\xf0", 0}, WildCase{"\xf3", "\xf2", 1}));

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

TEST(WildMatch, ManyStarsDoNotTakeExponentialTime) {
  const std::string text(200, 'a');
  EXPECT_EQ(wildMatch("*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b", text.c_str(), 0), 0);
  EXPECT_EQ(wildMatch("**********************************b", text.c_str(), 0), 0);
  EXPECT_EQ(wildMatch("*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a", text.c_str(), 0), 1);
}

// Trying every split of the text for each "*", element by element, as the
// pattern grammar reads: the answer the matcher must give.
struct Reference {
  static unsigned char fold(unsigned char c) {
    if (c >= 0x61 && c <= 0x7A) return static_cast<unsigned char>(c - 0x20);
    return c;
  }
  static const char* setEnd(const char* open) {
    const char* p = open + 1;
    if (*p == '!') ++p;
    if (*p == '\\' && p[1] != '\0') ++p;
    if (*p == '\0') return nullptr;
    for (++p; *p != '\0'; ++p) {
      if (*p == '\\') {
        if (p[1] == '\0') return nullptr;
        ++p;
      } else if (*p == ']') {
        return p;
      }
    }
    return nullptr;
  }
  static bool inSet(const char* p, const char* close, unsigned char c) {
    bool found = false;
    while (p < close) {
      if (*p == '\\' && p + 1 < close) ++p;
      const unsigned char low = fold(static_cast<unsigned char>(*p++));
      if (*p == '-' && p + 1 < close) {
        ++p;
        if (*p == '\\' && p + 1 < close) ++p;
        const unsigned char high = fold(static_cast<unsigned char>(*p++));
        if (low <= c && c <= high) found = true;
      } else if (low == c) {
        found = true;
      }
    }
    return found;
  }
  static bool match(const char* p, const char* t) {
    for (;; ++p) {
      switch (*p) {
        case '\0':
          return *t == '\0';
        case '*':
          for (;; ++t) {
            if (match(p + 1, t)) return true;
            if (*t == '\0') return false;
          }
        case '?':
          if (*t == '\0') return false;
          ++t;
          break;
        case '[': {
          if (const char* close = setEnd(p)) {
            if (*t == '\0') return false;
            const bool negated = p[1] == '!';
            const unsigned char c = fold(static_cast<unsigned char>(*t));
            if (inSet(p + (negated ? 2 : 1), close, c) == negated) return false;
            ++t;
            p = close;
            break;
          }
          if (*t == '\0' || fold('[') != fold(static_cast<unsigned char>(*t))) return false;
          ++t;
          break;
        }
        case '\\':
          if (p[1] != '\0') ++p;
          [[fallthrough]];
        default:
          if (*t == '\0' ||
              fold(static_cast<unsigned char>(*p)) != fold(static_cast<unsigned char>(*t)))
            return false;
          ++t;
          break;
      }
    }
  }
};

TEST(WildMatch, AgreesWithTryingEverySplit) {
  std::mt19937 random(20260101);
  const std::string patternChars = "aAb*?[]!-\\";
  const std::string textChars = "aAb[]!-\\";
  for (int i = 0; i < 50000; ++i) {
    std::string pattern;
    std::string text;
    for (auto n = random() % 9; n > 0; --n) pattern += patternChars[random() % patternChars.size()];
    for (auto n = random() % 7; n > 0; --n) text += textChars[random() % textChars.size()];
    ASSERT_EQ(wildMatch(pattern.c_str(), text.c_str(), 0),
              Reference::match(pattern.c_str(), text.c_str()) ? 1 : 0)
        << pattern << " vs " << text;
  }
}

}  // namespace
}  // namespace linktrail

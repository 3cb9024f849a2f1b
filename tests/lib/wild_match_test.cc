#include "lib/wild_match.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace linktrail {
namespace {

TEST(WildMatch, CaseIgnoredMatchesTheWholeText) {
  const struct {
    const char* pattern;
    const char* text;
    int expected;
  } rows[] = {
      {"a*z", "AZ", 1},
      {"a*z", "abcz", 1},
      {"a*z", "A-Z", 1},
      {"a*z", "AZB", 0},
      {"?b", "Ab", 1},
      {"?b", "b", 0},
      {"?b", "Abc", 0},
      {"[a-c]x", "Bx", 1},
      {"[a-c]x", "dx", 0},
      {"[!a-c]x", "dx", 1},
      {"[!a-c]x", "Cx", 0},
      {"[!a-c]x", "x", 0},
      {"[]]x", "]x", 1},
      {"[]]x", "ax", 0},
      {"[ab", "[ab", 1},
      {"[ab", "a", 0},
      {"", "", 1},
      {"", "a", 0},
      {"*", "", 1},
      {"*", "anything", 1},
      {"a\\*b", "a*b", 1},
      {"a\\*b", "axb", 0},
      {"fido/*", "FIDO/TEST", 1},
      {"fido/*", "FIDONET.A", 0},
      {"r50.[!s]*", "R50.TECH", 1},
      {"r50.[!s]*", "R50.SYSOP", 0},
      {"r50.[!s]*", "R50", 0},
      {"??", "SU", 1},
      {"??", "A", 0},
      {"??", "ABC", 0},
      {"*.pkt", "FOO.PKT", 1},
      {"[a-]", "-", 1},
      {"[\\]]", "]", 1},
      // The folding table: ASCII and the lower-case CP866 Cyrillic letters.
      {"\xa0", "\x80", 1},
      {"\xaf", "\x8f", 1},
      {"\xb0", "\x90", 0},
      {"\xe0", "\x90", 1},
      {"\xef", "\x9f", 1},
      {"\xf1", "\xf0", 0},
      {"\xf3", "\xf2", 1},
      {"\xf5", "\xf4", 1},
      {"\xf7", "\xf6", 1},
      {"\xf9", "\xf8", 1},
      {"\xf4", "\xf3", 0},
      {"[\xe0-\xe2]", "\x91", 1},
  };
  for (const auto& row : rows)
    EXPECT_EQ(wildMatch(row.pattern, row.text, 0), row.expected)
        << row.pattern << " vs " << row.text;
}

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

// Wildcard matching: a table of the pattern grammar's cases, the case
// folding of ASCII and CP866, and random patterns against trying every split.
#include "lib/wild_match.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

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
      // Sets that are not sets, and members that would mean more elsewhere.
      {"[]", "[]", 1},
      {"[]", "]", 0},
      {"[!]", "[!]", 1},
      {"[!]]", "a", 1},
      {"[!]]", "]", 0},
      {"[!\\]]", "]", 0},
      {"[-a]", "-", 1},
      {"[*]", "*", 1},
      {"[*]", "x", 0},
      {"[?]", "a", 0},
      {"[b-a]", "a", 0},
      {"[\\!a]", "!", 1},
      {"[a\\-c]", "b", 0},
      {"[a\\-c]", "-", 1},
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

// A pattern made element by element, each element knowing the characters it
// takes: the answer the matcher must give is then found by trying every split
// of the text for each "*", without reading the pattern's text back.
struct Element {
  bool star = false;
  bool negated = false;                        // "?" is a negated set of nothing
  std::vector<std::pair<char, char>> members;  // ranges; a character is a range of one
};

bool takes(const Element& element, char c, bool exactCase) {
  auto key = [exactCase](char x) {
    const auto u = static_cast<unsigned char>(x);
    return exactCase || u < 'a' || u > 'z' ? u : static_cast<unsigned char>(u - 0x20);
  };
  bool found = false;
  for (const auto& [low, high] : element.members)
    if (key(low) <= key(c) && key(c) <= key(high)) found = true;
  return found != element.negated;
}

bool matches(const std::vector<Element>& pattern, std::size_t p, const std::string& text,
             std::size_t t, bool exactCase) {
  if (p == pattern.size()) return t == text.size();
  if (pattern[p].star) {
    for (std::size_t split = t; split <= text.size(); ++split)
      if (matches(pattern, p + 1, text, split, exactCase)) return true;
    return false;
  }
  return t < text.size() && takes(pattern[p], text[t], exactCase) &&
         matches(pattern, p + 1, text, t + 1, exactCase);
}

// The characters of the texts; outside a set all but "*", "?", "[" and "\"
// stand for themselves.
const std::string kCharacters = "aAbB-!]*?[\\";
const std::string kPlain = "aAbB-!]";

struct Generated {
  std::string pattern;
  std::vector<Element> elements;
};

Generated generate(std::mt19937& random) {
  auto pick = [&random](const std::string& from) { return from[random() % from.size()]; };
  // A set member, with "\" before those that would mean more, and sometimes
  // before the others.
  auto member = [&random](char c) {
    const bool escaped = std::string("\\]-!").find(c) != std::string::npos || random() % 4 == 0;
    std::string written = escaped ? "\\" : "";
    written += c;
    return written;
  };
  Generated g;
  for (auto n = random() % 8; n > 0; --n) {
    Element e;
    switch (random() % 5) {
      case 0:
        e.star = true;
        g.pattern += '*';
        break;
      case 1:
        e.negated = true;
        g.pattern += '?';
        break;
      case 2: {
        const char c = pick(kPlain);
        e.members = {{c, c}};
        g.pattern += c;
        break;
      }
      case 3: {
        const char c = pick(kCharacters);
        e.members = {{c, c}};
        g.pattern += '\\';
        g.pattern += c;
        break;
      }
      default:
        e.negated = random() % 3 == 0;
        g.pattern += e.negated ? "[!" : "[";
        for (auto m = 1 + random() % 3; m > 0; --m) {
          const char low = pick(kCharacters);
          const char high = random() % 3 == 0 ? pick(kCharacters) : low;
          e.members.push_back({low, high});
          g.pattern += member(low);
          if (high != low) {
            g.pattern += '-';
            g.pattern += member(high);
          }
        }
        g.pattern += ']';
        break;
    }
    g.elements.push_back(e);
  }
  return g;
}

TEST(WildMatch, AgreesWithTryingEverySplit) {
  std::mt19937 random(20260101);
  for (int i = 0; i < 50000; ++i) {
    const Generated g = generate(random);
    std::string text;
    for (auto n = random() % 7; n > 0; --n) text += kCharacters[random() % kCharacters.size()];
    for (const int caseFlag : {0, 1})
      ASSERT_EQ(wildMatch(g.pattern.c_str(), text.c_str(), caseFlag),
                matches(g.elements, 0, text, 0, caseFlag != 0) ? 1 : 0)
          << g.pattern << " vs " << text << ", case flag " << caseFlag;
  }
}

}  // namespace
}  // namespace linktrail

// The two kludge searches: the backward one's fixed shift table, and
// agreement of both with a plain search on crafted and generated texts.
#include "route/kludge_search.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace linktrail {
namespace {

// Maps npos to kNotFound, so a text without the pattern compares equal to the searches' own
// result.
std::size_t plainLastSeenBy(const std::string& text) {
  const std::size_t found = text.rfind(kSeenByPattern);
  return found == std::string::npos ? kNotFound : found;
}

std::size_t plainPath(const std::string& text, std::size_t from) {
  const std::size_t found = text.find(kPathPattern, from);
  return found == std::string::npos ? kNotFound : found;
}

TEST(KludgeSearch, ShiftTables) {
  // Each shift is the byte's first place in "SEEN-BY:", counted from 1: E stands at 2 and 3 and
  // gets 2, since a longer step backward could jump over a match.
  const std::pair<char, int> seenBy[] = {{'S', 1}, {'E', 2}, {'N', 4}, {'-', 5}, {'B', 6},
                                         {'Y', 7}, {':', 8}, {' ', 9}, {'x', 9}, {'\0', 9}};
  for (auto [byte, shift] : seenBy)
    EXPECT_EQ(kSeenByShift[static_cast<unsigned char>(byte)], shift) << byte;
  // Starts at 1 because strchr also finds the terminating zero and would take byte 0 for one of
  // the pattern's; the list above covers it.
  for (int b = 1; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    const auto i = static_cast<std::size_t>(b);
    if (std::strchr(kSeenByPattern, byte) == nullptr) {
      EXPECT_EQ(kSeenByShift[i], 9) << b;
    }
  }
}

TEST(KludgeSearch, CraftedTexts) {
  // \x01 ends before the P only because P is no hex digit; a digit or A to F there would join the
  // escape.
  const std::vector<std::string> texts = {
      "",
      "SEEN-BY:",
      "SEEN-BY: ",
      "xSEEN-BY: 1/1\rSEEN-BY: 2/2\r",
      "SEEEN-BY: SSEEN-BY: ",
      "SEEN-BY:SEEN-BY: x",
      "seen-by: 1/1\r",
      "\x01PATH:",
      "\x01PATH: ",
      "\x01\x01PATH: \x01PATH:\x01PATH: 1",
      "PATH: \x01PATH \x01PATH: 5/5",
      "\rtext\r\x01PATH: 1/1\rSEEN-BY: 1/1\r\x01PATH: 2/2\r\x01PATH: 3/3\r",
  };
  for (const std::string& t : texts) {
    EXPECT_EQ(findLastSeenBy(t.c_str(), t.size()), plainLastSeenBy(t)) << t;
    // Includes from == t.size(), where nothing is left to search and both must report kNotFound.
    for (std::size_t from = 0; from <= t.size(); ++from)
      EXPECT_EQ(findPathKludge(t.c_str(), t.size(), from), plainPath(t, from)) << t << " " << from;
  }
}

// Texts made of the patterns' own bytes, so that partial matches, repeated
// letters and overlaps are common.
TEST(KludgeSearch, AgreesWithAPlainSearch) {
  // The fixed seed and plain % draws repeat the same texts on every run.
  std::mt19937 random(20261222);
  const std::string alphabet = std::string("SEEN-BY: \x01PATH: \r") + "x";
  for (int round = 0; round < 20000; ++round) {
    std::string t;
    const std::size_t length = random() % 40;
    // A whole pattern may carry the text past the drawn length of 0 to 39.
    while (t.size() < length) {
      const unsigned pick = random() % 8;
      if (pick == 0)
        t += kSeenByPattern;
      else if (pick == 1)
        t += kPathPattern;
      else
        t += alphabet[random() % alphabet.size()];
    }
    ASSERT_EQ(findLastSeenBy(t.c_str(), t.size()), plainLastSeenBy(t)) << t;
    for (std::size_t from = 0; from <= t.size(); ++from)
      ASSERT_EQ(findPathKludge(t.c_str(), t.size(), from), plainPath(t, from)) << t << " " << from;
  }
}

}  // namespace
}  // namespace linktrail

// The tokenizer of the command line: separators, quoted words and quotes met
// inside a word.
#include "lib/str_tok.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace linktrail {
namespace {

std::vector<std::string> words(const std::string& text) {
  StrTok tok(text);
  std::vector<std::string> out;
  for (std::string word; tok.next(&word);) out.push_back(word);
  return out;
}

TEST(StrTok, QuotingRules) {
  struct Case {
    std::string text;
    std::vector<std::string> words;
  };
  const std::vector<Case> cases = {
      {"", {}},
      {" \t\r\n ", {}},
      {"a", {"a"}},
      {"  a \t\tb\r\nc  ", {"a", "b", "c"}},
      {"\"a b\" c", {"a b", "c"}},
      {"\"  a\tb  \"", {"  a\tb  "}},
      // No closing quote: the word runs to the end of the text.
      {"x \"a b ", {"x", "a b "}},
      // A quote inside a word ends it and opens a quoted word at once.
      {"ab\"c d\"e", {"ab", "c d", "e"}},
      {"-c\"my file\" -n", {"-c", "my file", "-n"}},
      {"\"\" x", {"", "x"}},
      {"\"a\"\"b\"", {"a", "b"}},
      {"\"", {""}},
  };
  for (const Case& c : cases) EXPECT_EQ(words(c.text), c.words) << "[" << c.text << "]";
}

TEST(StrTok, OtherSeparators) {
  StrTok tok("a,,b c", ",");
  std::string word;
  ASSERT_TRUE(tok.next(&word));
  EXPECT_EQ(word, "a");
  ASSERT_TRUE(tok.next(&word));
  EXPECT_EQ(word, "b c");
  EXPECT_FALSE(tok.next(&word));
  EXPECT_FALSE(tok.next(&word));
}

}  // namespace
}  // namespace linktrail

/*
 * Scans forward from pos_, which persists between calls, so each call resumes where the previous
 * word ended.
 */
#include "lib/str_tok.h"

namespace linktrail {

bool StrTok::next(std::string* word) {
  while (pos_ < text_.size() && isSeparator(text_[pos_])) ++pos_;
  if (pos_ >= text_.size()) return false;
  if (text_[pos_] == '"') {
    const std::size_t start = pos_ + 1;
    const std::size_t close = text_.find('"', start);
    const std::size_t end = close == std::string::npos ? text_.size() : close;
    word->assign(text_, start, end - start);
    // Steps past the closing quote: in "a b"c the word is a b and pos_ becomes 5, at c.
    pos_ = close == std::string::npos ? text_.size() : close + 1;
    return true;
  }
  const std::size_t start = pos_;
  while (pos_ < text_.size() && !isSeparator(text_[pos_]) && text_[pos_] != '"') ++pos_;
  word->assign(text_, start, pos_ - start);
  return true;
}

}  // namespace linktrail

// Splits a text into words at runs of separators. A word that begins with a
// double quote runs to the next double quote (both removed) or to the end; a
// double quote inside an unquoted word ends it and starts a quoted word.
#pragma once

#include <string>

#include "lib/ox_class.h"

namespace linktrail {

class StrTok : public oxClass {
 public:
  explicit StrTok(std::string text, std::string separators = " \t\r\n")
      : text_(std::move(text)), separators_(std::move(separators)) {}

  // The next word; false when the text is used up.
  bool next(std::string* word);

 private:
  bool isSeparator(char c) const { return separators_.find(c) != std::string::npos; }

  std::string text_;
  std::string separators_;
  std::size_t pos_ = 0;
};

}  // namespace linktrail

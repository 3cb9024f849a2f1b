// The failure the program logic raises: a text, such as the "Incorrect line"
// of a malformed Area statement. The driver catches it, prints and logs it,
// and skips the remaining passes.
#pragma once

#include <string>

namespace linktrail {

struct TextFailure {
  std::string text;
};

}  // namespace linktrail

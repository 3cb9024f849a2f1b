// The failure the program logic raises: a text, such as the "Incorrect line"
// of a malformed Area statement. The driver catches it, prints and logs it,
// and skips the remaining passes. File and system failures are no such
// failure: they are returned (lib/status.h) and reported where they happen.
#pragma once

#include <exception>
#include <string>
#include <utility>

namespace linktrail {

struct TextFailure : std::exception {
  explicit TextFailure(std::string failureText) : text(std::move(failureText)) {}
  const char* what() const noexcept override { return text.c_str(); }

  std::string text;
};

}  // namespace linktrail

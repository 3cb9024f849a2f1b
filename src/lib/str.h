// The support library's owned zero-terminated string (Str) and path string
// (DosStr). A null text is the empty string. Failures raise oxExcStr: code 1
// for a null operand of a concatenation, code 3 when memory runs out; the
// target keeps its old text in both cases.
#pragma once

#include <cstddef>

#include "lib/ox_class.h"

namespace linktrail {

class Str : public oxClass {
 public:
  Str() = default;
  Str(const char* text);  // NOLINT: implicit on purpose, like a C string
  Str(const Str& other);
  Str& operator=(const Str& other);
  Str& operator=(const char* text);
  virtual ~Str();

  Str& operator+=(const char* text);
  friend Str operator+(const Str& left, const char* right);

  const char* c_str() const { return text_ != nullptr ? text_ : ""; }
  const char* data() const { return text_; }  // null when empty
  bool empty() const { return text_ == nullptr || *text_ == '\0'; }
  std::size_t length() const;

 protected:
  char* text_ = nullptr;
};

class DosStr : public Str {
 public:
  using Str::Str;
  using Str::operator=;
  DosStr() = default;
  ~DosStr() override = default;

  // Appends "\" unless the path is empty or ends in ":", "\" or "/" (which
  // the systems take as a separator too).
  DosStr& addSlash();
  // Replaces the extension of the last component (adds one if it has none).
  DosStr& replaceExtension(const char* ext);
  // Makes the path absolute as the system sees it; unchanged when it cannot.
  DosStr& fullPath();
};

}  // namespace linktrail

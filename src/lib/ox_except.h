// The support library's exceptions. oxExcept carries up to three texts and a
// numeric code and builds its message on demand; oxExcStr is what the string
// classes raise, with one of four fixed codes and a fixed text for each. Both
// are std::exceptions whose what() is the message, and own their texts.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>

#include "lib/ox_class.h"

namespace linktrail {

class oxExcept : public oxClass, public std::exception {
 public:
  oxExcept();
  explicit oxExcept(int32_t code);
  oxExcept(const char* text1, const char* text2, const char* text3);
  oxExcept(const oxExcept& other);
  oxExcept& operator=(const oxExcept& other);
  ~oxExcept() override;

  // The message text, owned by the object and built on the first call. Never
  // throws.
  virtual const char* message() const;
  const char* what() const noexcept override { return message(); }

  int32_t errorCode() const { return code; }

 protected:
  using Text = std::unique_ptr<char[]>;  // null: no text

  Text text1;
  Text text2;
  Text text3;
  int32_t code = 0;
  mutable Text messageBuf;  // the message, once built
};

enum oxExcStrCode : int32_t { outOfRange = 0, nullPointer = 1, wrongData = 2, noMemory = 3 };

class oxExcStr : public oxExcept {
 public:
  explicit oxExcStr(int32_t code);
  oxExcStr(const oxExcStr& other) = default;
  oxExcStr& operator=(const oxExcStr& other) = default;
  ~oxExcStr() override = default;

  const char* message() const override;
};

}  // namespace linktrail

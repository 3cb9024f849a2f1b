// The support library's exceptions. oxExcept carries up to three texts and a
// numeric code and builds its message on demand; oxExcStr is what the string
// classes raise, with one of four fixed codes and a fixed text for each.
#pragma once

#include <cstdint>

#include "lib/ox_class.h"

namespace linktrail {

class oxExcept : public oxClass {
 public:
  oxExcept();
  explicit oxExcept(int32_t code);
  oxExcept(const char* text1, const char* text2, const char* text3);
  oxExcept(const oxExcept& other);
  oxExcept& operator=(const oxExcept& other);
  virtual ~oxExcept();

  // The message text, owned by the object. Never throws.
  virtual const char* message();

  int32_t errorCode() const { return code; }

 protected:
  char* text1 = nullptr;
  char* text2 = nullptr;
  char* text3 = nullptr;
  int32_t code = 0;
  char* messageBuf = nullptr;
};

enum oxExcStrCode : int32_t { outOfRange = 0, nullPointer = 1, wrongData = 2, noMemory = 3 };

class oxExcStr : public oxExcept {
 public:
  explicit oxExcStr(int32_t code);
  oxExcStr(const oxExcStr& other) = default;
  oxExcStr& operator=(const oxExcStr& other) = default;
  ~oxExcStr() override = default;

  const char* message() override;
};

}  // namespace linktrail

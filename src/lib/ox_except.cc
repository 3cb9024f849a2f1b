#include "lib/ox_except.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace linktrail {

namespace {

constexpr std::size_t kMessageSize = 1024;

// A private copy of a text; null when the text is null or memory runs out.
char* copyText(const char* text) {
  if (text == nullptr) return nullptr;
  const std::size_t size = std::strlen(text) + 1;
  char* copy = static_cast<char*>(std::malloc(size));
  if (copy != nullptr) std::memcpy(copy, text, size);
  return copy;
}

const char* shown(const char* text) {
  return text != nullptr ? text : "?";
}

}  // namespace

oxExcept::oxExcept() = default;

oxExcept::oxExcept(int32_t code) : code(code) {}

oxExcept::oxExcept(const char* t1, const char* t2, const char* t3)
    : text1(copyText(t1)), text2(copyText(t2)), text3(copyText(t3)), code(-1) {}

oxExcept::oxExcept(const oxExcept& other)
    : text1(copyText(other.text1)),
      text2(copyText(other.text2)),
      text3(copyText(other.text3)),
      code(other.code) {}

oxExcept& oxExcept::operator=(const oxExcept& other) {
  if (this == &other) return *this;
  char* t1 = copyText(other.text1);
  char* t2 = copyText(other.text2);
  char* t3 = copyText(other.text3);
  std::free(text1);
  std::free(text2);
  std::free(text3);
  std::free(messageBuf);
  text1 = t1;
  text2 = t2;
  text3 = t3;
  code = other.code;
  messageBuf = nullptr;
  return *this;
}

oxExcept::~oxExcept() {
  std::free(text1);
  std::free(text2);
  std::free(text3);
  std::free(messageBuf);
}

const char* oxExcept::message() {
  if (messageBuf != nullptr) return messageBuf;
  messageBuf = static_cast<char*>(std::malloc(kMessageSize));
  if (messageBuf == nullptr) return "oxExcept error: no memory";
  if (code < 0)
    std::snprintf(messageBuf, kMessageSize, "oxExcept: %s - %s - %s", shown(text1), shown(text2),
                  shown(text3));
  else
    std::snprintf(messageBuf, kMessageSize, "oxExcept: code %d : %s - %s - %s",
                  static_cast<int>(code), shown(text1), shown(text2), shown(text3));
  return messageBuf;
}

oxExcStr::oxExcStr(int32_t code) : oxExcept(code) {}

const char* oxExcStr::message() {
  switch (code) {
    case outOfRange:
      return "oxExcStr: Out of range error";
    case nullPointer:
      return "oxExcStr: Null pointer";
    case wrongData:
      return "oxExcStr: Wrong data";
    case noMemory:
      return "oxExcStr: Not enough memory";
    default:
      return "oxExcStr: ??? Undefined error";
  }
}

}  // namespace linktrail

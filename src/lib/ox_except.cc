/*
 * Builds exception texts without ever throwing for lack of memory: each object owns copies of its
 * texts, and a copy that cannot be made becomes null and prints as "?". The base class formats its
 * message on the first request and keeps it; the string exception overrides that with literals
 * chosen by code, so it allocates nothing for a message.
 */
#include "lib/ox_except.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace linktrail {

namespace {

constexpr std::size_t kMessageSize = 1024;

// A private copy of a text; null when the text is null or memory runs out.
std::unique_ptr<char[]> copyText(const char* text) {
  if (text == nullptr) return nullptr;
  const std::size_t size = std::strlen(text) + 1;
  std::unique_ptr<char[]> copy(new (std::nothrow) char[size]);
  if (copy != nullptr) std::memcpy(copy.get(), text, size);
  return copy;
}

const char* shown(const std::unique_ptr<char[]>& text) {
  return text != nullptr ? text.get() : "?";
}

}  // namespace

oxExcept::oxExcept() = default;

oxExcept::oxExcept(int32_t code) : code(code) {}

// The code -1 marks an exception made from texts alone, so message() leaves the number out.
oxExcept::oxExcept(const char* t1, const char* t2, const char* t3)
    : text1(copyText(t1)), text2(copyText(t2)), text3(copyText(t3)), code(-1) {}

// The built message is not copied; the new object formats its own when asked.
oxExcept::oxExcept(const oxExcept& other)
    : oxClass(other),
      std::exception(other),
      text1(copyText(other.text1.get())),
      text2(copyText(other.text2.get())),
      text3(copyText(other.text3.get())),
      code(other.code) {}

oxExcept& oxExcept::operator=(const oxExcept& other) {
  if (this == &other) return *this;
  text1 = copyText(other.text1.get());
  text2 = copyText(other.text2.get());
  text3 = copyText(other.text3.get());
  code = other.code;
  // A message built from the old texts and code would otherwise still be returned.
  messageBuf.reset();
  return *this;
}

oxExcept::~oxExcept() = default;

const char* oxExcept::message() const {
  if (messageBuf != nullptr) return messageBuf.get();
  messageBuf.reset(new (std::nothrow) char[kMessageSize]);
  if (messageBuf == nullptr) return "oxExcept error: no memory";
  // Texts "a", "b" and null give "oxExcept: a - b - ?"; code 5 alone gives "oxExcept: code 5 : ? -
  // ? - ?". Longer results are cut to fit the buffer.
  if (code < 0)
    std::snprintf(messageBuf.get(), kMessageSize, "oxExcept: %s - %s - %s", shown(text1),
                  shown(text2), shown(text3));
  else
    std::snprintf(messageBuf.get(), kMessageSize, "oxExcept: code %d : %s - %s - %s",
                  static_cast<int>(code), shown(text1), shown(text2), shown(text3));
  return messageBuf.get();
}

oxExcStr::oxExcStr(int32_t code) : oxExcept(code) {}

const char* oxExcStr::message() const {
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

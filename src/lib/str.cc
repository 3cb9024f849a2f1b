/*
 * Keeps each text in its own malloc block, which assignment and appending replace as a whole: the
 * new block is filled first and the old one freed after, so a throw leaves the target unchanged.
 * Constructors and the path edits go through these same operators.
 */
#include "lib/str.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "lib/ox_except.h"
#include "lib/path.h"

namespace linktrail {

namespace {

char* allocate(std::size_t size) {
  char* text = static_cast<char*>(std::malloc(size));
  if (text == nullptr) throw oxExcStr(noMemory);
  return text;
}

// A new text of a followed by b; raises code 3 when memory runs out.
char* join(const char* a, const char* b) {
  const std::size_t la = std::strlen(a);
  const std::size_t lb = std::strlen(b);
  char* text = allocate(la + lb + 1);
  std::copy_n(a, la, text);
  std::copy_n(b, lb + 1, text + la);  // with b's terminator
  return text;
}

}  // namespace

Str::Str(const char* text) {
  *this = text;
}

Str::Str(const Str& other) {
  *this = other.text_;
}

Str& Str::operator=(const Str& other) {
  if (this != &other) *this = other.text_;
  return *this;
}

Str& Str::operator=(const char* text) {
  char* copy = nullptr;
  // Copying before the free lets text point into this object's own block.
  if (text != nullptr) copy = join(text, "");
  std::free(text_);
  text_ = copy;
  return *this;
}

Str::~Str() {
  std::free(text_);
}

Str& Str::operator+=(const char* text) {
  // Only null is refused; an allocated text of length 0 can be extended.
  if (text_ == nullptr || text == nullptr) throw oxExcStr(nullPointer);
  char* joined = join(text_, text);
  std::free(text_);
  text_ = joined;
  return *this;
}

Str operator+(const Str& left, const char* right) {
  Str result(left);
  result += right;
  return result;
}

std::size_t Str::length() const {
  return text_ != nullptr ? std::strlen(text_) : 0;
}

DosStr& DosStr::addSlash() {
  if (empty()) return *this;
  // The empty check above keeps length() - 1 from wrapping around.
  const char last = text_[length() - 1];
  if (last != ':' && last != '\\' && last != '/') *this += "\\";
  return *this;
}

DosStr& DosStr::replaceExtension(const char* ext) {
  if (ext == nullptr) return *this;
  try {
    // Qualified, since the plain name would find this method; std::string's bad_alloc becomes code
    // 3 below.
    const std::string replaced = linktrail::replaceExtension(c_str(), ext);
    *this = replaced.c_str();
  } catch (const std::bad_alloc&) {
    throw oxExcStr(noMemory);
  }
  return *this;
}

}  // namespace linktrail

#include "lib/wild_match.h"

namespace linktrail {

namespace {

// Upper-cases ASCII and the lower-case Cyrillic letters of CP866.
unsigned char fold(unsigned char c) {
  if (c >= 0x61 && c <= 0x7A) return static_cast<unsigned char>(c - 0x20);
  if (c >= 0xA0 && c <= 0xAF) return static_cast<unsigned char>(c - 0x20);
  if (c >= 0xE0 && c <= 0xEF) return static_cast<unsigned char>(c - 0x50);
  if (c == 0xF3 || c == 0xF5 || c == 0xF7 || c == 0xF9) return static_cast<unsigned char>(c - 1);
  return c;
}

struct Matcher {
  bool exactCase;

  unsigned char key(const char* p) const {
    const auto c = static_cast<unsigned char>(*p);
    return exactCase ? c : fold(c);
  }

  // Where the set that opens at `open` ("[") closes, or null when no "]"
  // follows: then the "[" is an ordinary character. The search starts after
  // the first member so that "]" can be one; "\" hides the next character.
  static const char* setEnd(const char* open) {
    const char* p = open + 1;
    if (*p == '!') ++p;
    if (*p == '\\' && p[1] != '\0') ++p;
    if (*p == '\0') return nullptr;
    for (++p; *p != '\0'; ++p) {
      if (*p == '\\') {
        if (p[1] == '\0') return nullptr;
        ++p;
      } else if (*p == ']') {
        return p;
      }
    }
    return nullptr;
  }

  // Whether text character c belongs to the members that run from `p` to the
  // closing "]"; a member is a character or a range low-high, "\" taking the
  // next character literally.
  bool inSet(const char* p, const char* close, unsigned char c) const {
    bool found = false;
    while (p < close) {
      if (*p == '\\' && p + 1 < close) ++p;
      const unsigned char low = key(p++);
      if (*p == '-' && p + 1 < close) {
        ++p;
        if (*p == '\\' && p + 1 < close) ++p;
        const unsigned char high = key(p++);
        if (low <= c && c <= high) found = true;
      } else if (low == c) {
        found = true;
      }
    }
    return found;
  }

  // Matches the element at p (anything but "*") against text character *t,
  // which is not the end of the text. The element after it, or null.
  const char* element(const char* p, const char* t) const {
    switch (*p) {
      case '?':
        return p + 1;
      case '[': {
        if (const char* close = setEnd(p)) {
          const bool negated = p[1] == '!';
          if (inSet(p + (negated ? 2 : 1), close, key(t)) == negated) return nullptr;
          return close + 1;
        }
        break;  // no "]": the "[" stands for itself
      }
      case '\\':
        // A lone "\" at the end of the pattern stands for itself.
        if (p[1] != '\0') ++p;
        break;
      default:
        break;
    }
    return key(p) == key(t) ? p + 1 : nullptr;
  }

  // Every element but "*" takes exactly one text character, so on a mismatch
  // only the last "*" has to take one character more: the same answer as
  // trying every split, without the exponential time that many stars cost.
  bool match(const char* p, const char* t) const {
    const char* starPattern = nullptr;
    const char* starText = nullptr;
    for (;;) {
      if (*p == '*') {
        while (*p == '*') ++p;
        starPattern = p;
        starText = t;
        continue;
      }
      if (*p == '\0') {
        if (*t == '\0') return true;
      } else if (*t != '\0') {
        if (const char* next = element(p, t)) {
          p = next;
          ++t;
          continue;
        }
      }
      if (starPattern == nullptr || *starText == '\0') return false;
      p = starPattern;
      t = ++starText;
    }
  }
};

}  // namespace

int wildMatch(const char* pattern, const char* text, int caseFlag) {
  return Matcher{caseFlag != 0}.match(pattern, text) ? 1 : 0;
}

}  // namespace linktrail

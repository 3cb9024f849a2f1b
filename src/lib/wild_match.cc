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

  bool match(const char* p, const char* t) const {
    for (;; ++p) {
      switch (*p) {
        case '\0': return *t == '\0';
        case '*':
          for (;; ++t) {
            if (match(p + 1, t)) return true;
            if (*t == '\0') return false;
          }
        case '?':
          if (*t == '\0') return false;
          ++t;
          break;
        case '[': {
          const char* close = setEnd(p);
          if (close != nullptr) {
            if (*t == '\0') return false;
            const bool negated = p[1] == '!';
            if (inSet(p + (negated ? 2 : 1), close, key(t)) == negated) return false;
            ++t;
            p = close;
            break;
          }
          if (*t == '\0' || key(p) != key(t)) return false;
          ++t;
          break;
        }
        case '\\':
          // A lone "\" at the end of the pattern stands for itself.
          if (p[1] != '\0') ++p;
          [[fallthrough]];
        default:
          if (*t == '\0' || key(p) != key(t)) return false;
          ++t;
          break;
      }
    }
  }
};

}  // namespace

int wildMatch(const char* pattern, const char* text, int caseFlag) {
  return Matcher{caseFlag != 0}.match(pattern, text) ? 1 : 0;
}

}  // namespace linktrail

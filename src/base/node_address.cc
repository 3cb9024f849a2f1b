/*
 * Parses numbers and addresses from null-terminated text. The address readers chain on the
 * position scanInt returns, testing the separator there, and a failed read leaves the caller's
 * address untouched.
 */
#include "base/node_address.h"

#include <limits>

namespace linktrail {

namespace {
bool isSpace(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}
}  // namespace

const char* scanInt(const char* text, int32_t* value) {
  const char* p = text;
  while (isSpace(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (!isDigit(*p)) return nullptr;
  // Accumulate as a negative number so that INT32_MIN is representable.
  constexpr int64_t kMin = std::numeric_limits<int32_t>::min();
  int64_t n = 0;
  while (isDigit(*p)) {
    n = n * 10 - (*p++ - '0');
    // Clamping at every digit also keeps the next n * 10 within 64 bits, however long the number.
    if (n < kMin) n = kMin;  // saturate; the digits are still consumed
  }
  // 2147483648 lands exactly on kMin, which has no positive 32-bit counterpart, so it becomes
  // 2147483647.
  if (!negative) n = n == kMin ? std::numeric_limits<int32_t>::max() : -n;
  *value = static_cast<int32_t>(n);
  return p;
}

int32_t leadingInt(const char* text) {
  int32_t value = 0;
  return scanInt(text, &value) != nullptr ? value : 0;
}

bool scanNetNode(const char* text, NodeAddress* address) {
  int32_t net = 0;
  int32_t node = 0;
  const char* p = scanInt(text, &net);
  if (p == nullptr || *p != '/') return false;
  if (scanInt(p + 1, &node) == nullptr) return false;
  address->net = net;
  address->node = node;
  return true;
}

bool scanNetworkAddress(const char* text, NodeAddress* address, int32_t* zone) {
  if (zone != nullptr) *zone = 0;
  // For "2:5020/100" this stops at ":" and fails, and the text is read again with 2 as the zone.
  if (scanNetNode(text, address)) return true;
  int32_t given = 0;
  const char* p = scanInt(text, &given);
  if (p == nullptr || *p != ':' || !scanNetNode(p + 1, address)) return false;
  if (zone != nullptr) *zone = given;
  return true;
}

}  // namespace linktrail

// A two-dimensional FidoNet address (net/node) and the lenient number readers
// that the configuration and the route parser share. Points are not kept
// anywhere in the program, zones only as this node's own.
#pragma once

#include <cstdint>

namespace linktrail {

struct NodeAddress {
  int32_t net = 0;
  int32_t node = 0;
  friend bool operator==(const NodeAddress&, const NodeAddress&) = default;
};

// Reads a decimal integer as C's "%d" does: leading white space, an optional
// sign, then at least one digit. Values beyond 32 bits saturate. Returns the
// position after the last digit, or null when there is no digit.
const char* scanInt(const char* text, int32_t* value);

// Leading decimal integer of a text, 0 when it does not begin with one
// (leading white space and a sign allowed), like atoi.
int32_t leadingInt(const char* text);

// Reads "%d/%d": a number, "/" right after it, another number (white space
// allowed before each number, as scanf does). True when both were read; the
// rest of the text is ignored.
bool scanNetNode(const char* text, NodeAddress* address);

// An address as mailers, tossers and nodelists write it: net/node,
// zone:net/node, zone:net/node.point, each with an optional @domain. Only
// net/node is kept, and the zone in *zone when asked for (0 when the text
// gives none); after the node the text is not looked at, as with scanNetNode.
bool scanNetworkAddress(const char* text, NodeAddress* address, int32_t* zone = nullptr);

}  // namespace linktrail

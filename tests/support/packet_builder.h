// Builds FidoNet packets byte by byte for tests: the 58-byte FTS-0001 header
// (type 2, or 2+ with zones and the capability word), packed messages, echomail
// texts with their SEEN-BY and PATH lines, and little-endian words for raw
// bytes. Depends on nothing of the program, so every test binary can use it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace linktrail::test {

// Two little-endian bytes.
std::string word(uint16_t value);

struct PacketHeader {
  uint16_t origNode = 1;
  uint16_t destNode = 2;
  uint16_t year = 2026;
  uint16_t month = 11;  // 0-based, as FTS-0001 writes it
  uint16_t day = 22;
  uint16_t hour = 15;
  uint16_t minute = 0;
  uint16_t second = 0;
  uint16_t baud = 0;
  uint16_t type = 2;
  uint16_t origNet = 5020;
  uint16_t destNet = 5020;
  bool typePlus = false;  // FSC-0039 capability word, zones and points
  uint16_t origZone = 2;
  uint16_t destZone = 2;
  std::string password;  // at most 8 characters
};

struct PackedMessage {
  uint16_t type = 2;
  uint16_t origNode = 1;
  uint16_t destNode = 2;
  uint16_t origNet = 5020;
  uint16_t destNet = 5020;
  uint16_t attribute = 0;
  uint16_t cost = 0;
  std::string dateTime = "22 Dec 26  15:00:00";
  std::string toUser = "All";
  std::string fromUser = "Sysop";
  std::string subject = "Test";
  std::string text;  // without its terminating zero
};

// The 58 header bytes.
std::string packetHeader(const PacketHeader& header = {});
// One packed message, its text's terminating zero included.
std::string packedMessage(const PackedMessage& message);
// Header, the messages and the terminating zero word.
std::string packet(const std::vector<PackedMessage>& messages, const PacketHeader& header = {});
// The body the scanner walks: the messages and the terminating zero word.
std::string packetBody(const std::vector<PackedMessage>& messages);

// An echomail text: "AREA:<tag>", the body lines, one SEEN-BY line per entry
// of seenBy and one ^APATH: line per entry of path, every line ended by CR.
std::string echoText(const std::string& tag, const std::vector<std::string>& body,
                     const std::vector<std::string>& seenBy, const std::vector<std::string>& path);
PackedMessage echoMessage(const std::string& tag, const std::vector<std::string>& path,
                          const std::vector<std::string>& seenBy = {"5020/1 2"});

}  // namespace linktrail::test

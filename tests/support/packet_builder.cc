/*
 * Assembles packets as strings of bytes from the inside out: words and zero-ended fields make a
 * message, messages and a closing zero word make a body, and a header before it makes a packet.
 * Each function returns a new string and keeps no state, so a test can take one piece, damage it
 * and join it with others. An echomail text goes in as the text field of an otherwise default
 * message.
 */
#include "support/packet_builder.h"

namespace linktrail::test {

std::string word(uint16_t value) {
  // The braces make a string of exactly two characters, zero bytes kept: 5020 is 0x139C and gives
  // 9C 13.
  return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

std::string packetHeader(const PacketHeader& h) {
  std::string bytes;
  for (uint16_t w : {h.origNode, h.destNode, h.year, h.month, h.day, h.hour, h.minute, h.second,
                     h.baud, h.type, h.origNet, h.destNet})
    bytes += word(w);
  bytes += '\0';  // product code, low byte
  bytes += '\0';  // serial number / revision
  // Cut or filled to exactly 8 bytes, since every offset after it depends on that.
  std::string password = h.password.substr(0, 8);
  password.resize(8, '\0');
  bytes += password;  // offset 26
  if (!h.typePlus) {
    bytes += word(h.origZone) + word(h.destZone);  // FTS-0001 fill: zones in QMail style
    // The zones end at offset 38; zeros fill the rest up to 58.
    bytes.resize(58, '\0');
    return bytes;
  }
  bytes += word(h.origZone) + word(h.destZone);  // 34: zones (ZMailQ)
  bytes += word(0);                              // 38: aux net
  bytes += word(0x0100);                         // 40: capability word, byte-swapped copy
  bytes += '\0';                                 // 42: product code, high byte
  bytes += '\0';                                 // 43: revision, minor
  bytes += word(0x0001);                         // 44: capability word
  bytes += word(h.origZone) + word(h.destZone);  // 46: zones
  bytes += word(0) + word(0);                    // 50: points
  bytes += std::string(4, '\0');                 // 54: product data
  return bytes;
}

std::string packedMessage(const PackedMessage& m) {
  std::string bytes;
  for (uint16_t w : {m.type, m.origNode, m.destNode, m.origNet, m.destNet, m.attribute, m.cost})
    bytes += word(w);
  for (const std::string* field : {&m.dateTime, &m.toUser, &m.fromUser, &m.subject, &m.text}) {
    bytes += *field;
    bytes += '\0';
  }
  return bytes;
}

std::string packetBody(const std::vector<PackedMessage>& messages) {
  std::string bytes;
  for (const PackedMessage& m : messages) bytes += packedMessage(m);
  // With no messages this word is the whole body.
  return bytes + word(0);
}

std::string packet(const std::vector<PackedMessage>& messages, const PacketHeader& header) {
  return packetHeader(header) + packetBody(messages);
}

std::string echoText(const std::string& tag, const std::vector<std::string>& body,
                     const std::vector<std::string>& seenBy, const std::vector<std::string>& path) {
  std::string text = "AREA:" + tag + "\r";
  for (const std::string& line : body) text += line + "\r";
  for (const std::string& line : seenBy) text += "SEEN-BY: " + line + "\r";
  // The hex escape ends before the P, which is no hex digit.
  for (const std::string& line : path) text += "\x01PATH: " + line + "\r";
  return text;
}

PackedMessage echoMessage(const std::string& tag, const std::vector<std::string>& path,
                          const std::vector<std::string>& seenBy) {
  PackedMessage m;
  m.text = echoText(tag, {"Hello.", "", "--- test", " * Origin: test (2:5020/1)"}, seenBy, path);
  return m;
}

}  // namespace linktrail::test

// Writes the crafted part of the fuzzers' seed corpus into DIR/packet,
// DIR/route, DIR/base, DIR/config and DIR/nodelist: packets with netmail,
// several PATH lines, new and unsafe tags and cut messages, message texts,
// base images with loops, configuration files and nodelists. Packets written by real tossers are
// added beside them by scripts/ci-fuzz.sh.
// Usage: linktrail-fuzz-seeds DIR
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/expected_files.h"
#include "support/jam_builder.h"
#include "support/msg_builder.h"
#include "support/packet_builder.h"

namespace {

using linktrail::test::base;
using linktrail::test::echoMessage;
using linktrail::test::echoText;
using linktrail::test::PackedMessage;
using linktrail::test::packet;
using linktrail::test::PacketHeader;
using linktrail::test::packetHeader;

// Binary mode writes CR, LF and 0x1A as given, and truncation lets a second run replace the seeds.
// The directory must exist already.
void put(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
}

void packets(const std::filesystem::path& dir) {
  PackedMessage netmail;
  // A hex escape takes in every hex digit behind it, so a control line starting with A to F would
  // need its literal split after \x01.
  netmail.text = "\x01INTL 2:5020/1 2:5020/2\r\x01MSGID: 2:5020/2 1\rHello.\r";
  PacketHeader plus;
  plus.typePlus = true;
  // Both FIDO.TEST messages carry the same route, so the second one meets hops that the first has
  // just brought.
  put(dir / "mixed.pkt",
      packet({netmail, echoMessage("FIDO.TEST", {"5030/7 5020/2"}),
              echoMessage("known", {"5020/2 3", "5040/1 5020/3"}, {"5020/1 2 3", "5040/1"}),
              echoMessage("FIDO.TEST", {"5030/7 5020/2"})},
             plus));
  // Tags that are awkward as file names or words: a device name, a space inside, 130 letters, a
  // space at the end, and a slash.
  put(dir / "tags.pkt", packet({echoMessage("NUL", {"5020/4"}), echoMessage("FOO BAR", {"5020/4"}),
                                echoMessage(std::string(130, 'L'), {"5020/4"}),
                                echoMessage("TRAIL ", {"5020/4"}), echoMessage("A/B", {"1/2"})}));
  PackedMessage inline_;
  // The first PATH stands in the middle of a line and is only quoted text; the last follows a bare
  // LF, has extra spaces and names a zone.
  inline_.text = "AREA:QUOTE\rsee \x01PATH: 9/9\rSEEN-BY: 1/1\n\x01PATH:    100/1 2 2:300/3 4\r";
  put(dir / "inline.pkt", packet({inline_}));
  std::string cut = packet({echoMessage("CUT", {"5020/2"}), echoMessage("CUT", {"5020/3"})});
  // The last 20 bytes give way to two zeros, so the packet still ends in zeros although its last
  // message is cut short.
  put(dir / "cut.pkt", cut.substr(0, cut.size() - 20) + std::string(2, '\0'));
  put(dir / "empty.pkt", packetHeader());
}

void routes(const std::filesystem::path& dir) {
  // Each text begins with the CR that ends the AREA line, as the route code gets it. Between them
  // they hold a PATH ahead of the SEEN-BY, a point, negative numbers, a node named twice running
  // and a net without a node.
  const std::vector<std::string> texts = {
      "\rHello\rSEEN-BY: 100/1 200/5\r\x01PATH: 100/1 2\r\x01PATH: 200/5\r",
      "\r\x01PATH: 300/3\rSEEN-BY: 1/1\r\x01PATH: 100/1.5 -2/-3 x\r",
      "\rquote SEEN-BY: 2/2 \x01PATH: 1/1\n\x01PATH: 1/1 1 2 1\r",
      "\rSEEN-BY: 1/1\r\x01PATH: 2:100/1 2\r\x01PATH: 5 100/1\r\x01PATH: 100/1 300/ 4\r",
  };
  for (std::size_t i = 0; i < texts.size(); ++i)
    put(dir / ("text-" + std::to_string(i + 1)), texts[i]);
  std::string long_ = "\rSEEN-BY: 1/1\r\x01PATH: 100/10";
  // 900 nodes of five characters each, space included, make one PATH line of more than 4500
  // characters.
  for (int node = 1000; node < 1900; ++node) long_ += " " + std::to_string(node);
  put(dir / "long", long_ + "\r");
}

void bases(const std::filesystem::path& dir) {
  // The same day as the run day of the base target, which ages with a limit of 30 days: the record
  // of day - 40 is dropped there, the one of day - 3 stays.
  const uint32_t day = 2461000;
  // A tree into 5020/1, a loop, a self-hop and a record that leads nowhere.
  put(dir / "tree.ptb", base({{5020, 1, 5020, 2, day},
                              {5020, 2, 5030, 7, day - 40},
                              {5020, 1, 5020, 3, day - 3},
                              {5020, 3, 5020, 2, day}}));
  // The seven bytes behind the five records try the decoder's count, which has to be the file size
  // divided by the record size, rounded down.
  put(dir / "loop.ptb", base({{5020, 1, 1, 1, day},
                              {1, 1, 2, 2, day},
                              {2, 2, 1, 1, day},
                              {3, 3, 3, 3, day},
                              {7, 7, 8, 8, 0}}) +
                            std::string(7, '\x01'));
}

// A JAM base as the JAM target reads it: the sizes of the .jdx and .jdt
// parts, those parts, then the .jhr.
std::string jamInput(const linktrail::test::JamImage& image) {
  // The target takes the sizes from bytes 0 and 4, so their order matters. The .jhr needs none,
  // being all that is left.
  std::string input;
  linktrail::test::putLittleEndian(input, static_cast<uint32_t>(image.jdx.size()));
  linktrail::test::putLittleEndian(input, static_cast<uint32_t>(image.jdt.size()));
  return input + image.jdx + image.jdt + image.jhr;
}

void jams(const std::filesystem::path& dir) {
  linktrail::test::JamMessage crashmail;
  crashmail.paths = {"5020/2 1 100", "5030/1 5020/100"};
  crashmail.dateProcessed = 1700000000;
  linktrail::test::JamMessage inText;
  inText.text = "Hi.\rSEEN-BY: 5020/1\r\x01PATH: 5020/7 100\r";
  linktrail::test::JamMessage kludge;
  kludge.kludges = {"TID: x", "PATH: 5020/6 100"};
  // Copied after the paths and the date are set, so that it differs from the first message in its
  // attribute alone.
  linktrail::test::JamMessage deleted = crashmail;
  deleted.attribute |= linktrail::test::kJamRemoved;
  put(dir / "base", jamInput(linktrail::test::jamBase({crashmail, inText, kludge, deleted})));
  linktrail::test::JamImage linked = linktrail::test::jamBase({crashmail, inText});
  // The damage is done after the base is built, since only then are the header positions known.
  // This length reaches far past the .jdt, and adding 53 or more to it wraps in 32 bits.
  linktrail::test::setWord32(linked.jhr, linked.headerAt[0] + linktrail::test::kJamTextLengthAt,
                             0xffffffcbu);
  // An index entry has eight bytes with the header offset in its second half, so byte 12 is the
  // offset of entry two. It now points four bytes into that header.
  linktrail::test::setWord32(linked.jdx, 12, linked.headerAt[1] + 4);
  put(dir / "damaged", jamInput(linked));
}

void msgs(const std::filesystem::path& dir) {
  put(dir / "crashmail.msg",
      linktrail::test::msgFile(
          "\x01MSGID: 2:5020/9 1\rHi.\rSEEN-BY: 5020/1\r\x01PATH: 5020/2 100\r"));
  put(dir / "highwater.msg", linktrail::test::msgFile(""));
  // No CR ends this PATH line, so the text stops inside it.
  put(dir / "unended.msg", linktrail::test::msgFile("\x01PATH: 5020/2", false));
}

void configs(const std::filesystem::path& dir) {
  // PktPath comes without a closing separator and DataDir with one; the target expects both to end
  // in one once read. The Area keyword appears in three spellings.
  put(dir / "full.cfg",
      "; comment\n# comment\nLog run.log\nPktPath in\nDataDir data\\\nKillPkt Yes\nShift 2\n"
      "Default 14\nNoComment\nAddress 5020/1\nArea FIDO.TEST 30\nAREA  local/chat  7  5030/7\n"
      "area last 5\nMsgBase FIDO.TEST JAM /var/ftn/fidotest\nMsgBases crashmail crashmail.prefs\n");
  // The config target reads each seed as crashmail's configuration too, so this file lies beside
  // the others. PASS names no base, and the target accepts no area without a path.
  put(dir / "crashmail.prefs",
      "; crashmail\nAREA \"BAD\" 2:5020/100 JAM \"/var/ftn/bad\"\n"
      "AREA \"R50.SYSOP\" 2:5020/100 JAM \"/var/ftn/r50\"\n  EXPORT 2:5020/2\n"
      "area su.general 2:5020/100 msg /var/ftn/su\r\nAREA \"PASS\" 2:5020/100\n");
  put(dir / "crlf.cfg", "Address 5020/1.5\r\nArea A 1\r\nArea B x 2:5020/1\r\nArea\r\n");
  // The Area word stands 1030 characters into its line, where a reader that split long lines could
  // mistake the tail for a statement.
  put(dir / "long.cfg", std::string(1030, 'x') + "Area TAIL 3\n");
}

void nodelists(const std::filesystem::path& dir) {
  // Net 5020 in two zones, this node 5020/1 listed in the second.
  put(dir / "zones.001",
      ";A FidoNet Nodelist -- Day number 352 : 12345\r\n"
      "Zone,3,Far,Away,Z,-,300,\r\nHost,5020,Other_5020,Perth,H,-,300,\r\n"
      ",2,Perth_Two,Perth,Q,-,300,\r\n"
      "Zone,2,Europe,Europe,Z,-,300,CM\r\nRegion,50,Russia,Moscow,R,-,300,\r\n"
      "Host,5020,Moscow_Net,Moscow,H,-,300,CM\r\nHub,1,Moscow_Hub,Moscow,S,-,300,CM\r\n"
      "Pvt,2,Quiet_Point,Khimki,P,-,300,\r\nHold,3,Held,Moscow,X,-,300,\r\n"
      "Down,4,Broken,Moscow,Y,-,300,\r\n\x1A");
  // Boss is none of the keywords that zones.001 uses.
  put(dir / "bad.001", "Zone,2,Europe,Here,Z,-,300,\nHost,5020,Net,Town,H,-,300,\nBoss,1,X,Y\n");
  // Lines end in a bare LF here, and the last has no line end at all.
  put(dir / "lf.001", "Zone,1,A,B,C,-,300,\nHost,100,N,T,H,-,300,\n,5,Five_BBS,Town,S,-,300,CM");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  const std::filesystem::path root = argv[1];
  // The directories come first because the writers below only create files. Existing ones are left
  // alone, so the program can run again over the same DIR.
  for (const char* name : {"packet", "route", "base", "config", "nodelist", "jam", "msg"})
    std::filesystem::create_directories(root / name);
  packets(root / "packet");
  routes(root / "route");
  bases(root / "base");
  configs(root / "config");
  nodelists(root / "nodelist");
  jams(root / "jam");
  msgs(root / "msg");
  return 0;
}

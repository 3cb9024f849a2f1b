// The scan pass run by the programs over directories of packets: crafted
// ones and one written by a real tosser (crashmail). Console, error stream,
// base files, the configuration file and the log are compared byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e.h"
#include "support/expected_files.h"
#include "support/packet_builder.h"

namespace linktrail::e2e {
namespace {

using test::base;
using test::echoText;
using test::Hop;
using test::PackedMessage;
using test::packet;
using test::PacketHeader;

PackedMessage message(const std::string& text) {
  PackedMessage m;
  m.text = text;
  return m;
}

PackedMessage echo(const std::string& tag, const std::string& path) {
  return message(
      echoText(tag, {"Text.", "--- test", " * Origin: test (2:5020/9)"}, {"5020/1 2"}, {path}));
}

std::string sortedLines(const std::string& text) {
  std::vector<std::string> all;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) all.push_back(line);
  std::sort(all.begin(), all.end());
  std::string joined;
  for (const std::string& line : all) joined += line + "\n";
  return joined;
}

TEST(Scan, CraftedPacketRecordsRoutesAndAddsAreas) {
  Scratch s;
  const uint32_t day = today();
  // The last line has no line end: the appended lines still start a line.
  const std::string cfg =
      lines("Log run.log\nPktPath in\nDataDir data\nAddress 5020/1\n") + "Area KNOWN 10";
  s.write("t.cfg", cfg);
  s.makeDir("in");
  s.makeDir("data");
  s.write("data/KNOWN.ptb", base({{1, 1, 2, 2, day - 100}, {5020, 2, 5030, 7, day - 3}}));
  PackedMessage netmail = message("\x01INTL 2:5020/1 2:5020/2\rHello.\r");
  PacketHeader header;
  header.typePlus = true;
  const std::string bytes = packet(
      {
          netmail,
          echo("KNOWN", "5030/7 5020/2"),
          echo("new.area", "5020/2 3"),
          echo("NUL", "5020/4"),
          echo("KNOWN", "5030/7 5020/2"),
          echo("FOO BAR", "5020/4"),
          message("AREA:\rSEEN-BY: 5020/1\r\x01PATH: 5020/4\r"),
          echo("NEW.AREA", "5040/1 5020/3"),
      },
      header);
  s.write("in/today.pkt", bytes);
  s.write("in/notes.txt", "not a packet");

  const RunResult r = s.run({"-c", "t.cfg"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, lines("Scan  pkt files: .\nSave  ptb files: ..\n"));
  const std::string packet = shown("in\\today.pkt");
  const std::string rejected =
      "Incorrect area tag \"NUL\" (a DOS device name) in packet file: " + packet + "\n" +
      "Incorrect area tag \"FOO BAR\" (a blank inside) in packet file: " + packet + "\n" +
      "Incorrect area tag \"\" (empty) in packet file: " + packet + "\n";
  EXPECT_EQ(r.err, lines(rejected));
  EXPECT_EQ(s.read("data/KNOWN.ptb"),
            base({{1, 1, 2, 2, day - 100}, {5020, 2, 5030, 7, day}, {5020, 1, 5020, 2, day}}));
  EXPECT_EQ(s.read("data/NEW.AREA.ptb"),
            base({{5020, 3, 5020, 2, day}, {5020, 1, 5020, 3, day}, {5020, 3, 5040, 1, day}}));
  EXPECT_EQ(s.list("data"), besideDataLock({"KNOWN.ptb", "NEW.AREA.ptb"}));
  EXPECT_EQ(maskDates(s.read("t.cfg")),
            cfg + lines("\n; Autoadded at  <now>\nAREA  NEW.AREA                        30\n"));
  EXPECT_EQ(maskDates(s.read("run.log")), lines("--- <now> ---\n"
                                                "Create new area                       NEW.AREA\n" +
                                                rejected +
                                                "    Packets:     1  Messages:     8\n"
                                                "    New areas:   1  Kill areas:   0\n"));
  EXPECT_EQ(s.read("in/today.pkt"), bytes);  // packets are only read
}

TEST(Scan, KillPktDeletesReadAndRejectedPackets) {
  Scratch s;
  s.write("t.cfg", lines("Log run.log\nPktPath in\nDataDir data\nKillPkt Yes\nAddress 5020/1\n"));
  s.makeDir("in");
  s.makeDir("data");
  PacketHeader badMonth;
  badMonth.month = 13;
  s.write("in/GOOD.PKT", packet({}));
  s.write("in/month.pkt", packet({}, badMonth));
  s.write("in/short.pkt", std::string(57, '\0'));
  s.setAge("in/short.pkt", 3600);  // no writer is still at it
  s.write("in/keep.txt", "");
  s.write("in/.hidden.pkt", packet({}));
  const RunResult r = s.run({"-c", "t.cfg"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, lines("Scan  pkt files: ...\nSave  ptb files: \n"));
  // The name as the system writes it, and the reason.
  const std::string in = build() == "posix" ? "in/" : "in\\";
  const std::string reports = "Incorrect packet file (or version): " + in +
                              "month.pkt (bad month 13)\n"
                              "Incorrect packet file (or version): " +
                              in + "short.pkt (too short: 57 bytes)\n";
  EXPECT_EQ(sortedLines(r.err), lines(reports));
  EXPECT_EQ(s.list("in"), (std::vector<std::string>{".hidden.pkt", "keep.txt"}));
  const std::string log = maskDates(s.read("run.log"));
  EXPECT_EQ(sortedLines(log), sortedLines(lines("--- <now> ---\n" + reports +
                                                "    Packets:     3  Messages:     1\n")));
}

// Packets a mailer still writes straight into PktPath, found cut at 30, 58,
// 1000 and 3000 bytes: with KillPkt the run leaves each where it is with a
// line that says so and deletes the finished ones and the one cut long ago;
// once the writer finished, the next run reads them whole and deletes them.
TEST(Scan, KillPktLeavesAPacketStillBeingWrittenForTheNextRun) {
  Scratch s;
  s.write("t.cfg", lines("Log run.log\nPktPath in\nDataDir data\nAddress 5020/1\nKillPkt Yes\n"
                         "Area KNOWN 30\n"));
  s.makeDir("in");
  s.makeDir("data");
  // The messages of each packet come from a system of their own.
  const auto whole = [](int node) {
    return packet(std::vector<PackedMessage>(30, echo("KNOWN", "5020/" + std::to_string(node))));
  };
  const std::vector<int> cuts = {30, 58, 1000, 3000};
  for (const int cut : cuts) {
    ASSERT_GT(whole(cut).size(), 3000u);
    s.write("in/cut" + std::to_string(cut) + ".pkt",
            whole(cut).substr(0, static_cast<std::size_t>(cut)));
  }
  s.write("in/done.pkt", whole(7));
  s.write("in/old.pkt", whole(8).substr(0, 1000));
  s.setAge("in/old.pkt", 3600);
  const RunResult r = s.run({"-c", "t.cfg"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, lines("Scan  pkt files: ......\nSave  ptb files: .\n"));
  const std::string in = shown("in\\");
  const std::string left = "Packet file not complete yet, left for the next run: " + in;
  const std::string noEnd = "no end marker: the last two bytes are not zero";
  const std::string reports =
      left + "cut30.pkt (too short: 30 bytes)\n" + left + "cut58.pkt (only a header: 58 bytes)\n" +
      left + "cut1000.pkt (" + noEnd + ")\n" + left + "cut3000.pkt (" + noEnd +
      ")\nIncorrect packet file (or version): " + in + "old.pkt (" + noEnd + ")\n";
  EXPECT_EQ(sortedLines(r.err), sortedLines(lines(reports)));
  EXPECT_EQ(s.list("in"),
            (std::vector<std::string>{"cut1000.pkt", "cut30.pkt", "cut3000.pkt", "cut58.pkt"}));
  EXPECT_EQ(s.read("in/cut1000.pkt"), whole(1000).substr(0, 1000));
  EXPECT_EQ(
      sortedLines(maskDates(s.read("run.log"))),
      sortedLines(lines("--- <now> ---\n" + reports + "    Packets:     6  Messages:    30\n")));
  EXPECT_EQ(s.read("data/KNOWN.ptb"), base({{5020, 1, 5020, 7, today()}}));

  for (const int cut : cuts) s.write("in/cut" + std::to_string(cut) + ".pkt", whole(cut));
  const RunResult next = s.run({"-c", "t.cfg"});
  EXPECT_EQ(next.status, 0);
  EXPECT_EQ(next.out, lines("Scan  pkt files: ....\nSave  ptb files: .\n"));
  EXPECT_EQ(next.err, "");
  EXPECT_EQ(s.list("in"), std::vector<std::string>{});
  // The hops of the packets in the order the system listed them.
  const std::string known = s.read("data/KNOWN.ptb");
  std::set<std::string> records;
  for (std::size_t at = 0; at + 20 <= known.size(); at += 20) records.insert(known.substr(at, 20));
  std::set<std::string> expected;
  for (const int node : {7, 30, 58, 1000, 3000})
    expected.insert(base({{5020, 1, 5020, node, today()}}));
  EXPECT_EQ(known.size(), 5u * 20);
  EXPECT_EQ(records, expected);
}

// An independent reading of a packet: for every echomail message, its area
// key and the addresses of the PATH lines after its last SEEN-BY line, net
// compression expanded.
std::map<std::string, std::vector<std::vector<std::pair<int, int>>>> pathsOf(
    const std::string& pkt) {
  std::map<std::string, std::vector<std::vector<std::pair<int, int>>>> routes;
  std::size_t p = 58;
  while (p + 14 <= pkt.size() && pkt[p] == 2 && pkt[p + 1] == 0) {
    p += 14;
    for (int i = 0; i < 4; ++i) p = pkt.find('\0', p) + 1;
    const std::size_t end = pkt.find('\0', p);
    const std::string text = pkt.substr(p, end - p);
    p = end + 1;
    if (text.rfind("AREA:", 0) != 0) continue;
    std::vector<std::string> textLines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line, '\r');) textLines.push_back(line);
    std::vector<std::pair<int, int>> route;
    for (const std::string& line : textLines) {
      if (line.rfind("SEEN-BY: ", 0) == 0) route.clear();
      if (line.rfind("\x01PATH: ", 0) != 0) continue;
      std::istringstream words(line.substr(7));
      int net = 0;
      for (std::string w; words >> w;) {
        const std::size_t slash = w.find('/');
        if (slash != std::string::npos) net = std::stoi(w.substr(0, slash));
        route.emplace_back(net, std::stoi(slash == std::string::npos ? w : w.substr(slash + 1)));
      }
    }
    routes[textLines[0].substr(5)].push_back(route);
  }
  return routes;
}

TEST(Scan, PacketOfARealTosserGivesTheHopsOfItsPathLines) {
  std::ifstream in(LINKTRAIL_TEST_DATA "/crashmail-1.pkt", std::ios::binary);
  const std::string pkt{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_GT(pkt.size(), 58u);

  // The hops each area should have, in order of first appearance, with this
  // node 5020/1 at the end of every route.
  const uint32_t day = today();
  std::map<std::string, std::vector<Hop>> expected;
  for (auto& [key, routes] : pathsOf(pkt)) {
    for (auto route : routes) {
      route.emplace_back(5020, 1);
      for (std::size_t i = 1; i < route.size(); ++i) {
        const Hop hop{route[i].first, route[i].second, route[i - 1].first, route[i - 1].second,
                      day};
        std::vector<Hop>& hops = expected[key];
        if (route[i] != route[i - 1] && std::find(hops.begin(), hops.end(), hop) == hops.end())
          hops.push_back(hop);
      }
    }
  }
  // What the fixture script says the packet holds.
  ASSERT_EQ(expected.size(), 2u);
  EXPECT_EQ(expected["FIDO.TEST"],
            (std::vector<Hop>{{5020, 2, 5030, 7, day}, {5020, 1, 5020, 2, day}}));
  EXPECT_EQ(expected["LOCAL.CHAT"], (std::vector<Hop>{{5020, 1, 5020, 2, day}}));

  Scratch s;
  const std::string cfg =
      lines("Log run.log\nPktPath in\nDataDir data\nAddress 5020/1\nNoComment\n");
  s.write("t.cfg", cfg);
  s.makeDir("in");
  s.makeDir("data");
  s.write("in/0e8cba00.pkt", pkt);
  RunResult r = s.run({"-c", "t.cfg"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, lines("Scan  pkt files: .\nSave  ptb files: ..\n"));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(s.read("data/FIDO.TEST.ptb"), base(expected["FIDO.TEST"]));
  EXPECT_EQ(s.read("data/LOCAL.CHAT.ptb"), base(expected["LOCAL.CHAT"]));
  const std::string added = cfg + lines(
                                      "AREA  FIDO.TEST                       30\n"
                                      "AREA  LOCAL.CHAT                      30\n");
  EXPECT_EQ(s.read("t.cfg"), added);
  // Netmail first, then four echomail messages.
  EXPECT_EQ(maskDates(s.read("run.log")), lines("--- <now> ---\n"
                                                "Create new area                      FIDO.TEST\n"
                                                "Create new area                     LOCAL.CHAT\n"
                                                "    Packets:     1  Messages:     5\n"
                                                "    New areas:   2  Kill areas:   0\n"));

  // The same packet again on the same day: the areas are configured now and
  // every hop is already seen today, so nothing is written.
  r = s.run({"-c", "t.cfg"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, lines("Scan  pkt files: .\nSave  ptb files: \n"));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(s.read("t.cfg"), added);
  EXPECT_EQ(s.read("data/FIDO.TEST.ptb"), base(expected["FIDO.TEST"]));
  EXPECT_EQ(s.read("data/LOCAL.CHAT.ptb"), base(expected["LOCAL.CHAT"]));
  EXPECT_EQ(s.read("in/0e8cba00.pkt"), pkt);
  EXPECT_EQ(maskDates(s.read("run.log")), lines("--- <now> ---\n"
                                                "Create new area                      FIDO.TEST\n"
                                                "Create new area                     LOCAL.CHAT\n"
                                                "    Packets:     1  Messages:     5\n"
                                                "    New areas:   2  Kill areas:   0\n"
                                                "--- <now> ---\n"
                                                "    Packets:     1  Messages:     5\n"));
}

}  // namespace
}  // namespace linktrail::e2e

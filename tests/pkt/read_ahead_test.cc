// The scan's threads: with any number of reader threads and any ring, and any
// number of recorder threads, the scan of an inbound gives the very bytes of
// the scan that reads every packet and records every route itself (console,
// errors, log, configuration, bases, the packets KillPkt leaves) and the same
// counts.
#include "pkt/read_ahead.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pkt/scan.h"
#include "support/expected_files.h"
#include "support/packet_builder.h"
#include "support/run_fixture.h"

namespace linktrail {
namespace {

using test::echoMessage;
using test::PackedMessage;
using test::packet;
using test::RunFixture;

// An inbound of varied packets: small and large ones (the large ones beyond
// the small rings below), areas known and new, messages seen again, packets
// that fail their checks, one that cannot be opened and a directory.
void writeInbound(const test::TempDir& dir) {
  dir.write("t.cfg", "Log run.log\nArea KNOWN.A 30\nArea KNOWN.B 30\n");
  const char* const areas[] = {"KNOWN.A", "KNOWN.B", "NEW.C", "known.a", "NEW.D"};
  for (int i = 0; i < 48; ++i) {
    std::vector<PackedMessage> messages;
    const int count = i % 7 == 3 ? 120 : 1 + i % 5;
    for (int m = 0; m < count; ++m) {
      const std::string path =
          "5020/" + std::to_string(2 + (i * 7 + m) % 23) + " " + std::to_string(30 + m % 4) + " 1";
      messages.push_back(echoMessage(areas[(i + m) % 5], {path}));
    }
    char name[16];
    std::snprintf(name, sizeof name, "%04d.pkt", i);
    std::string bytes = packet(messages);
    if (i == 10) bytes = bytes.substr(0, 40);                                       // too short
    if (i == 17) bytes.back() = '\x01';                                             // no end marker
    if (i == 25) bytes[6] = 13;                                                     // a bad month
    if (i == 31) bytes = bytes.substr(0, bytes.size() / 2) + std::string(2, '\0');  // cut
    dir.write(name, bytes);
  }
  std::filesystem::create_directory(dir.path("0005x.pkt"));
#if !defined(_WIN32)
  std::filesystem::create_symlink(dir.path("nowhere"), dir.path("0020x.pkt"));
#endif
}

struct Outcome {
  std::string console, errors, log, config;
  std::vector<std::string> files;
  std::vector<std::string> contents;
  int32_t packets = 0, messages = 0, newAreas = 0;
};

// The outputs with the scratch directory's name taken out, for comparing
// runs in different directories.
std::string unplaced(std::string text, const std::string& dir) {
  for (std::size_t at; (at = text.find(dir)) != std::string::npos;)
    text.replace(at, dir.size(), "<dir>");
  return text;
}

Outcome scanWith(const ReadAheadSettings& settings, bool kill) {
  RunFixture f;
  f.openLog();
  writeInbound(f.dir);
  f.run.KillPkt = kill;
  f.run.readAhead = settings;
  f.run.AreaTable.insert("KNOWN.A", Area());
  f.run.AreaTable.insert("KNOWN.B", Area());
  scanPackets(f.run);
  savePass(f.run);
  Outcome o;
  const std::string dir = systemName(f.dir.dir().c_str());
  o.console = unplaced(f.console(), dir);
  o.errors = unplaced(f.errors(), dir);
  o.log = unplaced(f.log(), dir);
  o.config = test::maskDated(f.dir.read("t.cfg"), "; Autoadded at  ");
  o.files = f.dir.list();
  for (const std::string& name : o.files)
    // The log and the configuration are compared above, with their times
    // masked.
    if (name != "run.log" && name != "t.cfg" && !std::filesystem::is_directory(f.dir.path(name)))
      o.contents.push_back(f.dir.read(name));
  o.packets = f.run.packetCount;
  o.messages = f.run.messageCount;
  o.newAreas = f.run.newAreaCount;
  return o;
}

TEST(ReadAhead, EverySettingGivesTheBytesOfTheSequentialScan) {
  for (bool kill : {false, true}) {
    const Outcome alone = scanWith({0, 1, 0, 0}, kill);
    ASSERT_NE(alone.errors, "");  // the inbound has its faults
    ASSERT_GT(alone.newAreas, 0);
    for (int readers : {1, 2, 4}) {
      for (std::size_t packets : {1u, 4u, 16u}) {
        // 0 bytes: every packet read by the scan thread; 8 KiB: the large
        // packets too; 64 KiB: a few at a time; 16 MiB: all in the ring.
        for (std::size_t bytes : {0u, 8u << 10, 64u << 10, 16u << 20}) {
          // Recorders or none, one or several: each area keeps its order.
          const int recorders = static_cast<int>(bytes % 3 + packets % 2);
          const Outcome o = scanWith({readers, packets, bytes, recorders}, kill);
          const std::string what = "readers " + std::to_string(readers) + ", packets " +
                                   std::to_string(packets) + ", bytes " + std::to_string(bytes) +
                                   ", recorders " + std::to_string(recorders) +
                                   (kill ? ", KillPkt" : "");
          EXPECT_EQ(o.console, alone.console) << what;
          EXPECT_EQ(o.errors, alone.errors) << what;
          EXPECT_EQ(o.log, alone.log) << what;
          EXPECT_EQ(o.config, alone.config) << what;
          EXPECT_EQ(o.files, alone.files) << what;
          EXPECT_EQ(o.contents, alone.contents) << what;
          EXPECT_EQ(o.packets, alone.packets) << what;
          EXPECT_EQ(o.messages, alone.messages) << what;
        }
      }
    }
  }
}

TEST(ReadAhead, AScanThatEndsEarlyStopsTheReaders) {
  RunFixture f;
  writeInbound(f.dir);
  std::vector<std::string> names;
  for (const std::string& name : f.dir.list())
    if (name.size() > 4 && name.substr(name.size() - 4) == ".pkt")
      names.push_back(f.dir.name(name));
  for (std::size_t taken : {0u, 1u, 5u}) {
    ReadAhead ahead(names, {4, 4, 64u << 10, 0});
    for (std::size_t i = 0; i < taken; ++i) {
      ASSERT_NE(ahead.take(i), nullptr);
      ahead.release(i);
    }
  }  // each destructor joins readers that wait for slots or bytes
}

}  // namespace
}  // namespace linktrail

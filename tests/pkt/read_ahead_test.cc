// The scan's threads: with any number of reader threads and any ring, and any
// number of recorder threads, the scan of an inbound gives the very bytes of
// the scan that reads every packet and records every route itself (console,
// errors, log, configuration, bases, the packets KillPkt leaves) and the same
// counts; a reader that fails or cannot start leaves the scan the reads it
// would have made itself, up to the failure.
#include "pkt/read_ahead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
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

// The full names of the packets of an inbound, in the order of the listing.
std::vector<std::string> packetNames(const test::TempDir& dir) {
  std::vector<std::string> names;
  for (const std::string& name : dir.list())
    if (name.size() > 4 && name.substr(name.size() - 4) == ".pkt") names.push_back(dir.name(name));
  return names;
}

TEST(ReadAhead, AScanThatEndsEarlyStopsTheReaders) {
  RunFixture f;
  writeInbound(f.dir);
  const std::vector<std::string> names = packetNames(f.dir);
  for (std::size_t taken : {0u, 1u, 5u}) {
    ReadAhead ahead(names, {4, 4, 64u << 10, 0});
    for (std::size_t i = 0; i < taken; ++i) {
      ASSERT_NE(ahead.take(i), nullptr);
      ahead.release(i);
    }
  }  // each destructor joins readers that wait for slots or bytes
}

// A read as one comparable text: its kind, why it failed, and its bytes.
std::string readText(const PacketRead& read) {
  std::string text = std::to_string(static_cast<int>(read.kind));
  text.append(" ").append(read.fault).append(" ").append(std::to_string(read.openStatus.error()));
  if (read.kind == PacketRead::Kind::kRead) text.append(" ").append(read.bytes, read.got);
  return text;
}

// The read of a packet on the scan thread, as the scan makes it itself.
std::string readAlone(const std::string& name) {
  std::vector<char> buffer;
  BufferRoom room(&buffer);
  return readText(readPacket(name, room));
}

// What the scan gets for packet i: the reader's read, or its own where the
// reader left the packet to it.
std::string takenText(ReadAhead& ahead, const std::vector<std::string>& names, std::size_t i) {
  ReadAhead::Packet* packet = ahead.take(i);
  std::string text = packet == nullptr || packet->read.kind == PacketRead::Kind::kNoRoom
                         ? readAlone(names[i])
                         : readText(packet->read);
  ahead.release(i);
  return text;
}

// The reader fault: the read of packet `failing` throws, out of memory or
// with a failure of its own, once the scan waits for that packet.
struct ReaderFault {
  std::string failing;
  std::atomic<std::size_t> taking{0};  // the packet the scan takes next
  std::size_t failingIndex = 0;
  bool noMemory = false;
};
ReaderFault readerFault;

PacketRead readAndFail(const std::string& name, PacketRoom& room) {
  if (name == readerFault.failing) {
    while (readerFault.taking.load() < readerFault.failingIndex) std::this_thread::yield();
    // Time for the scan to go to sleep in the wait, which the failure ends.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (readerFault.noMemory) throw std::bad_alloc();
    throw std::runtime_error("the reader failed");
  }
  return readPacket(name, room);
}

TEST(ReadAhead, AReaderThatFailsEndsTheScanAtItsPacket) {
  RunFixture f;
  writeInbound(f.dir);
  const std::vector<std::string> names = packetNames(f.dir);
  std::vector<std::string> alone;
  for (const std::string& name : names) alone.push_back(readAlone(name));
  for (bool noMemory : {false, true}) {
    for (std::size_t failing : {0u, 7u}) {
      for (const ReadAheadSettings settings :
           {ReadAheadSettings{1, 1, 8u << 10, 0}, ReadAheadSettings{2, 2, 8u << 10, 0},
            ReadAheadSettings{2, 1, 0, 0}, ReadAheadSettings{2, 2, 64u << 10, 0}}) {
        const std::string what = std::to_string(settings.readers) + " readers, " +
                                 std::to_string(settings.packets) + " packets, " +
                                 std::to_string(settings.bytes) + " bytes, failing at " +
                                 std::to_string(failing) + (noMemory ? ", out of memory" : "");
        readerFault.failing = names[failing];
        readerFault.failingIndex = failing;
        readerFault.noMemory = noMemory;
        readerFault.taking = 0;
        ReadAhead ahead(names, settings, {readAndFail});
        std::size_t i = 0;
        try {
          for (; i < names.size(); ++i) {
            readerFault.taking = i;
            EXPECT_EQ(takenText(ahead, names, i), alone[i]) << what << ", packet " << i;
          }
        } catch (const std::runtime_error& failure) {
          EXPECT_STREQ(failure.what(), "the reader failed") << what;
        }
        // Out of memory, the reader leaves the packet to the scan thread and
        // reads on; any other failure stops it, and the scan meets it at
        // that packet.
        EXPECT_EQ(i, noMemory ? names.size() : failing) << what;
      }
    }
  }
}

TEST(ReadAhead, WhenAReaderCannotStartTheScanReadsAlone) {
  RunFixture f;
  writeInbound(f.dir);
  const std::vector<std::string> names = packetNames(f.dir);
  for (int canStart : {0, 1, 2}) {
    int starts = 0;
    const ThreadStarter start = [&](std::function<void()> body) {
      if (starts++ == canStart)
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      return std::thread(std::move(body));
    };
    // The readers that started are stopped and joined again before the
    // constructor returns.
    ReadAhead ahead(names, {2, 2, 8u << 10, 0}, {readPacket, start});
    for (std::size_t i = 0; i < names.size(); ++i) {
      EXPECT_EQ(ahead.take(i) == nullptr, canStart < 2) << canStart << ", packet " << i;
      ahead.release(i);
    }
  }
}

}  // namespace
}  // namespace linktrail

// The run state: everything that lives for one run of the program, owned by
// the driver and handed to every pass. Nothing else is shared between passes;
// nothing of it survives the run except what is written to disk.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/area_table.h"
#include "base/event_file.h"
#include "base/node_address.h"
#include "base/route_numbers.h"
#include "lib/file_system.h"
#include "lib/owned.h"
#include "lib/status.h"

namespace linktrail {

// How far the scan reads ahead of its walk on threads of its own, and on how
// many threads it records the routes. The outputs are the same for every
// setting; only the speed and the memory differ. Tests and the benchmarks
// change it.
struct ReadAheadSettings {
  int readers = 8;                // threads; 0: the scan reads every packet itself
  std::size_t packets = 192;      // read and not yet walked, at most
  std::size_t bytes = 16u << 20;  // of those packets' buffers, at most
  int recorders = 3;              // 0: the scan records every route itself
};

// The settings for a machine of `processors` processors (0: not known): no
// more readers than it has, and recorders for half of it up to 3 and for a
// quarter of it beyond, up to 8, so that a small machine does not spend its
// time switching between them and a large one shares out the areas of a hub;
// but two readers at least, as readers mostly wait for the system.
ReadAheadSettings scanThreadsFor(unsigned processors);

// A message base the scan reads after the packets: a MsgBase statement's, or
// one an area of a tosser's configuration names (MsgBases). `path` is a JAM
// base's name without extension or a *.MSG directory; `line` is the
// statement's line in the configuration file.
struct MsgBaseSetting {
  enum class Format { kJam, kMsg };
  std::string tag;
  Format format = Format::kJam;
  std::string path;
  int line = 0;
};

// A MsgBases statement: the tosser whose configuration file names the bases.
struct MsgBasesSetting {
  std::string tosser;  // "crashmail", the one known
  std::string file;
  int line = 0;
};

// How far a message base was read: the messages counted and what identifies
// the base they are in, so that a base packed or replaced is read again. The
// pass of the bases makes one for each base it read; it is written only once
// the area's base is on disk.
struct MsgBaseMark {
  std::string format;  // "JAM" or "MSG"
  std::string path;
  uint64_t count = 0;
  uint64_t identity = 0;
  const Area* area = nullptr;  // whose saved base it waits for; null: kept as it was
  // The mark the run began with, kept when the area's base is not saved.
  uint64_t previousCount = 0;
  uint64_t previousIdentity = 0;
};

struct RunState {
  // Command line.
  std::optional<std::string> cfgFile;
  std::optional<std::string> buildMask;
  bool doClean = false;
  bool noScan = false;
  bool testConfig = false;  // -t: check the configuration and do nothing else
  // Route views (views/views.h), each only on request.
  std::optional<std::string> showMask;
  std::optional<std::string> viewMask;
  std::optional<std::string> webDir;
  bool asciiViews = false;
  bool healthSummary = false;

  // Configuration file settings (the members carry the keywords' names).
  bool KillPkt = false;
  bool NoComment = false;
  std::string PktPath = ".\\";
  std::string DataDir = ".\\";
  std::string Log;
  int32_t Shift = 3;
  int32_t Default = 30;
  NodeAddress Address;
  int32_t AddressZone = 0;   // the Address statement's zone; 0: not given
  std::string Nodelist;      // a file name pattern; empty: no names in the views
  int32_t NodelistZone = 0;  // 0: the zone that lists Address
  int32_t SilentDays = 7;
  int32_t EventFile = 0;   // days the event file keeps its events; 0: no event file
  int32_t ChangeDays = 7;  // days of changes the health summary shows
  std::vector<MsgBaseSetting> MsgBase;
  std::vector<MsgBasesSetting> MsgBases;
  int32_t DotJobs = 0;      // dot programs at once for the route page; 0: one per core
  int32_t DotSeconds = 60;  // the time one dot may take; 0: no limit

  // Day number of the local date at start; the whole run uses it.
  uint32_t runDay = 0;
  linktrail::AreaTable AreaTable;  // qualified: the member hides the type in here
  autoPtr<FILE> logFile;

  int32_t packetCount = 0;
  int32_t messageCount = 0;
  int32_t newAreaCount = 0;
  int32_t killAreaCount = 0;
  // Killed areas whose AREA lines the scan brought back, named on the
  // console after the scan's line.
  std::vector<std::string> revivedAreas;

  // The tail of the last PATH kludge the route extraction examined, with the
  // area of its message: a message repeating it adds nothing.
  std::array<char, 4096> lastPathTail{};
  const Area* lastPathArea = nullptr;
  // Its length, and while the message it is in is still at hand, where it is
  // there (then lastPathTail is not yet filled in).
  std::size_t lastPathTailLength = 0;
  const char* lastPathTailAt = nullptr;
  // The distinct routes the scan met, numbered for the areas' marks of the
  // routes they recorded today.
  RouteNumbers routeNumbers;
  // With KillPkt, the packets the scan read whole, deleted once the save
  // pass has written every base.
  std::vector<std::string> readPackets;
  // The AREA lines the scan appended to the configuration file: put on the
  // disk by the save pass, before it deletes a packet that asked for one.
  std::unique_ptr<CommitBatch> areaLines;
  // With EventFile, the events of the scan, appended by the save pass.
  std::vector<Event> events;
  ReadAheadSettings readAhead;
  // The high-water marks of the message bases: as read from DataDir, then
  // as this run leaves them (MsgBaseMark).
  std::vector<MsgBaseMark> baseMarks;

  // What went wrong, for the exit status (exitStatus below).
  bool fileFailed = false;   // a file could not be read or written
  bool configWrong = false;  // the configuration cannot be used as it is

  // Progress goes to `console`, input errors to `errors` (and the log).
  FILE* console = stdout;
  FILE* errors = stderr;
  // Progress dots not yet written (sayDot).
  int pendingDots = 0;
};

// A run state for a process started now: runDay from the local clock, the
// scan's threads from the machine's processors.
RunState startRun();

// Progress text on the console, flushed at once (after any dots pending).
void say(RunState& run, const char* text);
// One progress dot. Dots are written in batches, so that a pass over many
// small files does not cost a console write for each; the pending ones are
// written before any other console or error text, so a terminal and a log of
// both streams show the same bytes in the same order.
void sayDot(RunState& run);
// Writes the pending dots now.
void flushProgress(RunState& run);
// A formatted line in the log, when the log is open, written through at
// once. A line the log cannot take is reported on the error stream, ends the
// log for the rest of the run and the run with kExitFileFailed.
void logLine(RunState& run, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;
// Closes the log, when it is open; a failure is reported as logLine does.
void closeLog(RunState& run);
// An error about an input file: on the error stream and in the log.
void reportError(RunState& run, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

// A file that could not be read or written: reported as reportError does,
// and the run ends with kExitFileFailed.
void reportFileFailure(RunState& run, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

// Reports the failure of a CommitBatch to put the names of its directory
// (the failure's file) on the disk, as reportFileFailure does: the files are
// in their places, but not yet safe from a power loss.
void reportUnsynced(RunState& run, const Status& failure);

// The exit status of a run that went through its passes.
int exitStatus(const RunState& run);

// This node's own address in an area: each part that is 0 in the area comes
// from the Address setting.
NodeAddress ownAddress(const RunState& run, const Area& area);

}  // namespace linktrail

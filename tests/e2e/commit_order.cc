/*
 * Turns the trace of a run into a flat list of file events and judges that list by position alone:
 * what stands earlier in the vector happened earlier. The two readers, one for the fault seam's
 * file and one for Wine's relay text, give the same event names, so the checks need not know the
 * platform. A check takes a write or a rename and searches the stretch between two indexes for a
 * sync that covers it. The node set up at the end provokes those renames and deletions, and its
 * expected list has the form the rename collector returns.
 */
#include "commit_order.h"

#include <fstream>
#include <map>
#include <sstream>

#include "support/expected_files.h"
#include "support/packet_builder.h"

namespace linktrail::e2e {

namespace {

// A bare name gives ".", so a rename of t.$$$ needs a sync of ".", while data/NEW.ptb.tmp gives
// "data". Only "/" separates here, which is why the relay reader turns backslashes round first.
std::string directoryOf(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? "." : name.substr(0, slash);
}

bool endsWith(const std::string& name, const std::string& end) {
  // The size test must come first: for "a" and ".tmp" the unsigned 1 - 4 would wrap to a huge
  // position, and compare throws when its position lies past the end.
  return name.size() >= end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
}

bool isNewFile(const std::string& name) {
  return endsWith(name, ".tmp") || endsWith(name, ".$$$");
}

bool putsDataDown(const FileEvent& e, const std::string& file) {
  return (e.op == "sync" && e.name == file) || e.op == "syncfs" || e.op == "syncall";
}

// A sync of the renamed file does not count: the new name lives in the directory's entries, so a
// plain sync has to name the directory.
bool putsNamesDown(const FileEvent& e, const std::string& directory) {
  return (e.op == "sync" && e.name == directory) || e.op == "syncfs" || e.op == "syncall";
}

// Whether an event after `from` and before `to` does what `does` asks.
template <typename Does>
bool between(const std::vector<FileEvent>& events, std::size_t from, std::size_t to, Does does) {
  // Both ends are left out. With events.size() as `to` the search runs to the end of the trace;
  // neighbours such as 4 and 5 have nothing between them and give false.
  for (std::size_t i = from + 1; i < to; ++i)
    if (does(events[i])) return true;
  return false;
}

// The quoted strings of a relay line's arguments, unescaped, with "/" for
// "\", and what follows the last one.
std::vector<std::string> quotedArguments(const std::string& line, std::string* rest) {
  std::vector<std::string> found;
  std::size_t at = line.find('(');
  while (at != std::string::npos) {
    const std::size_t open = line.find('"', at);
    if (open == std::string::npos) break;
    std::string text;
    std::size_t i = open + 1;
    for (; i < line.size() && line[i] != '"'; ++i) {
      // The character after a backslash is taken as it is: a doubled backslash becomes one "/",
      // and an escaped quote joins the text without ending the string, since the loop's test does
      // not see it.
      if (line[i] == '\\' && i + 1 < line.size()) ++i;
      text += line[i] == '\\' ? '/' : line[i];
    }
    found.push_back(text);
    // A string cut off by the line's end leaves i at line.size(), so `at` lies one past it; the
    // min below keeps substr from throwing.
    at = i + 1;
    *rest = line.substr(std::min(at, line.size()));
  }
  return found;
}

std::string firstArgument(const std::string& line) {
  const std::size_t open = line.find('(');
  const std::size_t end = line.find_first_of(",)", open);
  return line.substr(open + 1, end - open - 1);
}

}  // namespace

std::vector<FileEvent> seamTrace(const std::string& path) {
  std::vector<FileEvent> events;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    // Only the first space divides, so a name may hold blanks; a line without one, such as a bare
    // syncall, becomes an event with an empty name.
    const std::size_t space = line.find(' ');
    events.push_back({line.substr(0, space),
                      space == std::string::npos ? std::string() : line.substr(space + 1)});
  }
  return events;
}

std::vector<FileEvent> relayTrace(const std::string& text) {
  std::vector<FileEvent> events;
  // The name stands in the call line and the handle in the return line, and lines of other threads
  // may come between the two.
  std::map<std::string, std::string> opening;  // by thread: the name being opened
  // Keyed by the handle's text, so a return value and a later argument match only if the trace
  // prints them alike.
  std::map<std::string, std::string> handles;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string thread = line.substr(0, colon);
    const std::string call = line.substr(colon + 1);
    std::string rest;
    const auto is = [&](const char* what) { return call.rfind(what, 0) == 0; };
    if (is("Call KERNEL32.CreateFileA(") || is("Call KERNEL32.CreateFileW(")) {
      const std::vector<std::string> names = quotedArguments(call, &rest);
      if (!names.empty()) opening[thread] = names[0];
    } else if (is("Ret  KERNEL32.CreateFileA()") || is("Ret  KERNEL32.CreateFileW()")) {
      const std::size_t value = call.find("retval=");
      const auto name = opening.find(thread);
      if (value == std::string::npos || name == opening.end()) continue;
      const std::string handle = call.substr(value + 7, call.find(' ', value) - value - 7);
      // A failed open returns INVALID_HANDLE_VALUE, all bits set and so printed as f digits alone;
      // it gets no entry.
      if (handle.find_first_not_of('f') != std::string::npos) handles[handle] = name->second;
      opening.erase(name);
    } else if (is("Call KERNEL32.CloseHandle(")) {
      // Windows reuses handle values: a closed one left here would book a later write to the old
      // file.
      handles.erase(firstArgument(call));
    } else if (is("Call KERNEL32.WriteFile(") || is("Call KERNEL32.FlushFileBuffers(")) {
      const auto file = handles.find(firstArgument(call));
      if (file != handles.end())
        events.push_back({is("Call KERNEL32.WriteFile(") ? "write" : "sync", file->second});
    } else if (is("Call KERNEL32.MoveFileA(") || is("Call KERNEL32.MoveFileExA(")) {
      const std::vector<std::string> names = quotedArguments(call, &rest);
      if (names.empty()) continue;
      events.push_back({"rename", names[0]});
      // MOVEFILE_WRITE_THROUGH: the move returns once it is on the disk.
      const unsigned long flags = is("Call KERNEL32.MoveFileExA(") && rest.size() > 1
                                      ? std::stoul(rest.substr(1), nullptr, 16)
                                      : 0;
      // With flags 00000009, 9 & 8 is 8, and the sync lands right after the rename, where a search
      // starting from the rename finds it.
      if ((flags & 8) != 0) events.push_back({"sync", directoryOf(names[0])});
    } else if (is("Call KERNEL32.DeleteFileA(")) {
      const std::vector<std::string> names = quotedArguments(call, &rest);
      if (!names.empty()) events.push_back({"unlink", names[0]});
    }
  }
  return events;
}

std::vector<std::string> orderBreaches(const std::vector<FileEvent>& events) {
  std::vector<std::string> found;
  for (std::size_t i = 0; i < events.size(); ++i) {
    const FileEvent& e = events[i];
    if (e.op == "rename" && isNewFile(e.name)) {
      // Its data since its last write on the disk before it takes the name.
      std::size_t lastWrite = 0;
      bool written = false;
      // Goes on to the last write instead of stopping at the first: in write 0, sync 1, write 2,
      // rename 3 the sync at 1 does not count.
      for (std::size_t w = 0; w < i; ++w)
        if (events[w].op == "write" && events[w].name == e.name) {
          lastWrite = w;
          written = true;
        }
      const auto data = [&](const FileEvent& s) { return putsDataDown(s, e.name); };
      if (written && !between(events, lastWrite, i, data))
        found.push_back("renamed before its data was synced: " + e.name);
      const auto names = [&](const FileEvent& s) { return putsNamesDown(s, directoryOf(e.name)); };
      // Here a sync at any later point will do; the packet check below is stricter and wants it
      // before the deletion.
      if (!between(events, i, events.size(), names))
        found.push_back("its directory is never synced after the rename: " + e.name);
    }
    if (e.op == "unlink" && endsWith(e.name, ".pkt")) {
      // Each deletion looks back over the whole run, so one missing sync is reported again for
      // every later packet.
      for (std::size_t before = 0; before < i; ++before) {
        const FileEvent& b = events[before];
        const auto data = [&](const FileEvent& s) { return putsDataDown(s, b.name); };
        const auto names = [&](const FileEvent& s) {
          return putsNamesDown(s, directoryOf(b.name));
        };
        if (b.op == "write" && b.name != "run.log" && !between(events, before, i, data))
          found.push_back(e.name + " deleted before the data of " + b.name + " was synced");
        if (b.op == "rename" && isNewFile(b.name) && !between(events, before, i, names))
          found.push_back(e.name + " deleted before the rename of " + b.name + " was synced");
      }
    }
  }
  return found;
}

std::vector<std::string> committedFiles(const std::vector<FileEvent>& events) {
  std::vector<std::string> renamed;
  for (const FileEvent& e : events)
    if (e.op == "rename" && isNewFile(e.name) && (renamed.empty() || renamed.back() != e.name))
      renamed.push_back(e.name);
  return renamed;
}

void commitNode(const Scratch& s) {
  // KNOWN keeps routes 30 days, so its record of 40 days ago goes and today's stays. NEW has no
  // Area line, which is what makes the run rewrite t.cfg.
  s.write("t.cfg", lines("Log run.log\nPktPath in\nDataDir data\nAddress 5020/1\nKillPkt Yes\n"
                         "Area KNOWN 30\nArea GONE 30\n"));
  s.makeDir("in");
  s.makeDir("data");
  // A record past its keep time, so that the clean writes KNOWN again.
  s.write("data/KNOWN.ptb",
          test::base({{5020, 1, 5020, 7, today()}, {5020, 1, 5020, 9, today() - 40}}));
  s.write("data/KNOWN.pth", "an old report\r\n");
  s.write("in/a.pkt", test::packet({test::echoMessage("KNOWN", {"5020/2"})}));
  s.write("in/b.pkt", test::packet({test::echoMessage("NEW", {"5020/3"})}));
}

// Scan and save run unasked; -l adds the clean pass, and -b with the mask * the build pass.
const std::vector<std::string> kCommitArgs = {"-l", "-b", "*", "-c", "t.cfg"};

// The save pass, the clean pass (KNOWN loses a record, NEW nothing, GONE
// dies: no base of its own), the configuration's rewrite, the build pass.
const std::vector<std::string> kCommits = {"data/KNOWN.ptb.tmp", "data/NEW.ptb.tmp",
                                           "data/KNOWN.ptb.tmp", "t.$$$",
                                           "data/KNOWN.pth.tmp", "data/NEW.pth.tmp"};

}  // namespace linktrail::e2e

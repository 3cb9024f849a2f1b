// The order of a run's file events against a power loss: the events of a
// run, from the fault seam's trace (POSIX and OS/2 programs) or from Wine's
// relay trace of the KERNEL32 calls (Win32), and the check that a new file
// takes the old one's name only once its data is on the disk, that every
// such rename is followed by a sync of its directory, and that no packet is
// deleted while anything the run wrote or renamed before is not yet on the
// disk. Also the node the tests run on.
#pragma once

#include <string>
#include <vector>

#include "e2e.h"

namespace linktrail::e2e {

// One file event: "write", "rename" (the name moved away), "unlink", and the
// syncs: "sync" (the data of the file, or the entries of the directory,
// opened under the name), "syncfs" (everything on one file system, and
// there is one here) and "syncall" (everything). Names have "/" separators.
struct FileEvent {
  std::string op;
  std::string name;
};

// The events of the fault seam's trace file (LINKTRAIL_CRASH_TRACE).
std::vector<FileEvent> seamTrace(const std::string& path);

// The events in Wine's relay trace (WINEDEBUG=+relay) of a Win32 program:
// CreateFileA/W, WriteFile, FlushFileBuffers ("sync"), MoveFileA and
// MoveFileExA ("rename", and a "sync" of the directory for a move written
// through), DeleteFileA ("unlink"). A write to a handle not opened by a name
// (the console) is no file event.
std::vector<FileEvent> relayTrace(const std::string& text);

// Every breach of the order, one line each; none when the run kept it. The
// log's writes are left out: losing its last lines loses no routes.
std::vector<std::string> orderBreaches(const std::vector<FileEvent>& events);

// The new files (".tmp", ".$$$") renamed into place, in order, each once
// where a system tries a move more than once.
std::vector<std::string> committedFiles(const std::vector<FileEvent>& events);

// A node whose run with `commitArgs` saves, ages and reports two areas (one
// known with its base and report, one new that gets an AREA line), kills a
// third and deletes its two packets; `kCommits` are the new files that run
// puts in place.
void commitNode(const Scratch& s);
extern const std::vector<std::string> kCommitArgs;
extern const std::vector<std::string> kCommits;

}  // namespace linktrail::e2e

// File services that each build implements with its own system calls. Names
// come in the program's convention (directories end in "\"); the POSIX layers
// turn every "\" into "/" before a name reaches the system. A service that
// can fail returns the failure with the system's reason (lib/status.h).
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "lib/status.h"

namespace linktrail {

// fopen with the program's names. On OS/2 a missing file whose "NAME.old"
// exists (left by a replaceFile that was cut short) gets it back first. mode is a stdio mode ("r",
// "a", "w" for text, "rb", "wb" for binary); share, when given, may deny other readers ("r") or
// writers ("w") where the system supports it. The stream, or why the open failed.
Result<FILE*> openFile(const char* name, const char* mode, const char* share = nullptr);

// Creates a file to write that no other name shares: a file or link left
// under the name (by a run that was killed, or planted) is removed first,
// never followed, and the new file is made exclusively, so that the bytes go
// nowhere but into a new file of that name. mode is "w" (text) or "wb".
// The stream, or why it could not be made.
Result<FILE*> createNewFile(const char* name, const char* mode);

// Opens an input file to read in binary mode only when it is an ordinary
// file: a pipe or device is never waited on, and with followLink false a
// link is not followed. The stream, or why it could not be opened: the
// system's reason (ENOENT for a name that does not exist, which tells a base
// not yet written from one that cannot be read), or, with *notRegular set,
// "not a regular file" (also for links that lead round in a loop). With
// `size` given, it gets what openFileSize would answer for the file opened,
// which then need not be measured again.
Result<FILE*> openRegularFile(const char* name, bool followLink, bool* notRegular,
                              long* size = nullptr);

// The same for a text file the program reads line by line (the
// configuration): opened in text mode, a link followed. A device (a
// terminal, NUL, CON), a pipe and links that lead round in a loop are "not a
// regular file"; nothing is waited on.
Result<FILE*> openRegularTextFile(const char* name, bool* notRegular, long* size = nullptr);

// Opens a file to append to in binary mode, made when it is not there, only
// when it is an ordinary file: a link is never followed (the bytes would go
// to whatever it names) and a pipe or device is never waited on, both
// "not a regular file" with *notRegular set. `size` gets the file's length
// at the open, where a failed append is cut back to.
Result<FILE*> openAppendFile(const char* name, bool* notRegular, long* size);

// Gives `to` the permissions of `from` (the read-only attribute where the
// system has no more), so that a file rewritten through a new one keeps
// them.
Status copyFileMode(const char* from, const char* to);

// Size of a file just opened for reading, as seeking to its end and ftell
// would give it; the stream is left at its start. -1 when it cannot be
// measured (a size beyond a long, and where the system tells it, anything
// but an ordinary file).
long openFileSize(FILE* file);

// What the system tells of a file open for reading, now: its size as
// openFileSize measures it, and how many seconds ago it was last written by
// the system's clock (negative when that time lies ahead of the clock; none
// when the system cannot tell). `name` is the file's name, for the systems
// that look a file's times up by name. It may move the stream to its start.
struct OpenFileState {
  long size = -1;
  std::optional<long long> writtenAgo;
};
OpenFileState openFileState(FILE* file, const char* name);

// Removes a file; when the first try fails, clears the read-only attribute
// (and on OS/2 releases a loaded module) and tries once more. 0 when removed;
// a null name answers 1.
int removeFile(const char* name);

// Renames a file; fails when a file of the new name exists. A failure names
// `from`.
Status renameFile(const char* from, const char* to);

// Puts `from` in the place of `to`, replacing it; atomic where the system can
// do that, and on Win32 written through to the disk before it returns
// (CommitBatch). A failure names `from`.
Status replaceFile(const char* from, const char* to);

// Cuts a file back to `size` bytes, undoing an append that did not complete.
Status truncateFile(const char* name, long size);

// The absolute form of a path as the system gives it; false when it cannot.
bool systemFullPath(const char* path, std::string* result);

// What a name stands for on the system. kOther: a device, a pipe, or a name
// the system cannot look at (a directory on its way that may not be listed).
enum class PathKind { kMissing, kFile, kDirectory, kOther };
PathKind pathKind(const char* name);

// Whether the system lets this process read the file (list the directory),
// or write the file (create files in the directory). Nothing is opened to
// learn it.
bool mayRead(const char* name);
bool mayWrite(const char* name);

// A name as the system writes it, for messages: the POSIX layers give "/"
// for every "\".
std::string systemName(const char* name);

// The name of the user who owns the file `name` (the system's form) when
// that is not the user the program runs as; empty when it is, when the file
// cannot be looked at, and on systems without owners of files (Win32, OS/2).
std::string otherOwnerOf(const char* name);

// The program's own file, where the configuration named after it lies: its
// real full path where the system tells it, else `argv0` as it was given.
std::string programFile(const char* argv0);

// Names (without directory) of the ordinary files in `directory` (which ends
// in "\" or is empty for the current one) that match `pattern`, in the order
// the system returns them. Hidden, system and directory entries are left out.
std::vector<std::string> findFiles(const char* directory, const char* pattern);

// The files a run writes whole and puts in the place of old ones (bases,
// reports, the configuration), made to survive a power loss in the standard
// way: each file's data on the disk before it takes the old one's name, the
// directory's new names on the disk after the last rename, and only then
// whatever the new files stand in for (the packets whose routes they hold)
// deleted. One batch serves every file written into one directory in a pass:
//   written() for each file, after its last write and before it is closed;
//   syncData() once, before the first of them is renamed;
//   syncNames() once, after the last rename.
// How each system does it:
//   POSIX  the directory is opened with the batch, syncData() is one syncfs
//          of its file system (which also answers for a write-back that
//          failed since then), syncNames() the directory's fsync;
//   Win32  written() is FlushFileBuffers of the file, replaceFile writes the
//          move through, the other steps have nothing left to do;
//   OS/2   written() is DosResetBuffer of the file, syncNames() the
//          DosResetBuffer of every file (0xFFFF): the system has no call
//          that syncs one directory, and that one has the file systems
//          write out all they hold.
// A batch without a file written does nothing. A failure names the file, or
// for syncData() and syncNames() the directory.
class CommitBatch {
 public:
  // `directory` ends in "\" or is empty for the current one.
  explicit CommitBatch(std::string directory);
  ~CommitBatch();
  CommitBatch(const CommitBatch&) = delete;
  CommitBatch& operator=(const CommitBatch&) = delete;

  // The stream of a file written for the batch, flushed, its data on its way
  // to the disk (on it, where the system does that per file).
  Status written(FILE* file, const std::string& name);
  // The data of every file written for the batch on the disk.
  Status syncData();
  // The names renamed or made in the directory on the disk.
  Status syncNames();

  const std::string& directory() const { return directory_; }

 private:
  std::string directory_;
  // POSIX: the directory, opened before any file was written.
  [[maybe_unused]] int handle_ = -1;
  Status opened_;  // POSIX: why it could not be opened
  bool any_ = false;
};

}  // namespace linktrail

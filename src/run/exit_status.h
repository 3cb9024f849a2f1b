// The program's exit status, the one answer a scheduler or a tosser's event
// script reads: 0 only when every pass did all it was asked to do.
#pragma once

namespace linktrail {

enum ExitStatus : int {
  kExitDone = 0,
  // The configuration file cannot be opened, or the command line is wrong.
  kExitCannotStart = 1,
  // Another run holds the single-instance lock, or the lock cannot be used.
  kExitLocked = 2,
  // The support library failed, or memory ran out.
  kExitInternal = 3,
  // A file could not be read or written; what could be done was done.
  kExitFileFailed = 4,
  // The configuration cannot be used as it is: a malformed Area statement.
  kExitConfigWrong = 5,
};

}  // namespace linktrail

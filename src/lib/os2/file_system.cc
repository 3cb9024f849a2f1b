// File services on OS/2. Names are used as the program forms them: "\" is
// this system's own separator.
#include "lib/file_system.h"

#include <os2api.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "lib/os2/find_search.h"
#include "lib/path.h"
#include "lib/wild_match.h"

namespace linktrail {

namespace {

std::string asideName(const char* name) {
  return std::string(name) + ".old";
}

constexpr char kNotRegular[] = "not a regular file";

// The system's return code as the errno of the C runtime, as the messages
// show the reasons of the C library's calls.
Status failedWith(const char* name, APIRET code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return Status::systemError(name, ENOENT);
    case ERROR_ACCESS_DENIED:
      return Status::systemError(name, EACCES);
    default:
      return Status::systemError(name, EIO);
  }
}

}  // namespace

Result<FILE*> openFile(const char* name, const char* mode, const char* share) {
  int flag = SH_DENYNO;
  if (share != nullptr) {
    const bool denyRead = std::strchr(share, 'r') != nullptr;
    const bool denyWrite = std::strchr(share, 'w') != nullptr;
    flag = denyRead && denyWrite ? SH_DENYRW
           : denyRead            ? SH_DENYRD
           : denyWrite           ? SH_DENYWR
                                 : SH_DENYNO;
  }
  FILE* file = os2_fsopen(name, mode, flag);
  // DosMove never replaces, so replaceFile steps the old file aside as
  // NAME.old for a moment; a run killed then leaves the file only under that
  // name. It goes back before anything reads the file, or the next run would
  // take a good base for a missing one.
  if (file == nullptr && mode[0] != 'w') {
    // The open's reason, unless the file comes back.
    Status failed = Status::lastSystemError(name);
    if (DosMove(asideName(name).c_str(), name) != NO_ERROR) return failed;
    file = os2_fsopen(name, mode, flag);
  }
  // The C runtime keeps the reason in errno, in the C library's terms.
  if (file == nullptr) return Status::lastSystemError(name);
  return file;
}

Result<FILE*> createNewFile(const char* name, const char* mode) {
  removeFile(name);  // left by a run that was killed
  // A directory stays; the open fails on it with the reason it always gave.
  if (pathKind(name) == PathKind::kDirectory) return openFile(name, mode);
  const bool binary = std::strchr(mode, 'b') != nullptr;
  const int handle = os2_sopen(
      name, OS2_O_WRONLY | OS2_O_CREAT | OS2_O_EXCL | (binary ? OS2_O_BINARY : 0), SH_DENYNO, 0666);
  if (handle < 0) return Status::lastSystemError(name);
  FILE* file = os2_fdopen(handle, binary ? "wb" : "w");
  if (file == nullptr) {
    Status failed = Status::lastSystemError(name);
    os2_close(handle);
    DosDelete(name);  // the new file was made: it goes again
    return failed;
  }
  return file;
}

namespace {

// The system has no links to follow.
Result<FILE*> openRegular(const char* name, bool* notRegular, long* size, const char* mode) {
  *notRegular = pathKind(name) == PathKind::kDirectory;
  if (*notRegular) return Status::failure(name, kNotRegular);
  Result<FILE*> opened = openFile(name, mode);
  if (!opened.ok()) return opened;
  FILE* file = opened.value();
  // A device (NUL, a terminal) measures as an empty file and a pipe cannot
  // be measured; the handle tells what it is.
  ULONG type = 0;
  ULONG attributes = 0;
  const bool ordinary =
      DosQueryHType(static_cast<HFILE>(fileno(file)), &type, &attributes) == NO_ERROR &&
      (type & 0xFF) == HANDTYPE_FILE;
  const long measured = ordinary ? openFileSize(file) : -1;
  if (measured < 0) {
    std::fclose(file);
    *notRegular = true;
    return Status::failure(name, kNotRegular);
  }
  if (size != nullptr) *size = measured;
  return file;
}

}  // namespace

Result<FILE*> openRegularFile(const char* name, bool /*followLink*/, bool* notRegular, long* size) {
  return openRegular(name, notRegular, size, "rb");
}

Result<FILE*> openRegularTextFile(const char* name, bool* notRegular, long* size) {
  return openRegular(name, notRegular, size, "r");
}

// Writes in append mode go to the end wherever openRegular leaves the
// stream.
Result<FILE*> openAppendFile(const char* name, bool* notRegular, long* size) {
  *size = -1;
  return openRegular(name, notRegular, size, "ab");
}

Status copyFileMode(const char* from, const char* to) {
  FILESTATUS3 source{};
  FILESTATUS3 target{};
  if (const APIRET rc = DosQueryPathInfo(from, FIL_STANDARD, &source, sizeof source);
      rc != NO_ERROR)
    return failedWith(from, rc);
  if (const APIRET rc = DosQueryPathInfo(to, FIL_STANDARD, &target, sizeof target); rc != NO_ERROR)
    return failedWith(to, rc);
  target.attrFile = (target.attrFile & ~FILE_READONLY) | (source.attrFile & FILE_READONLY);
  const APIRET rc = DosSetPathInfo(to, FIL_STANDARD, &target, sizeof target, 0);
  return rc == NO_ERROR ? Status() : failedWith(to, rc);
}

PathKind pathKind(const char* name) {
  const std::string path = withoutTrailingSeparator(name);
  FILESTATUS3 status{};
  const APIRET rc = DosQueryPathInfo(path.c_str(), FIL_STANDARD, &status, sizeof status);
  if (rc == ERROR_FILE_NOT_FOUND || rc == ERROR_PATH_NOT_FOUND) return PathKind::kMissing;
  if (rc != NO_ERROR) return PathKind::kOther;
  return (status.attrFile & FILE_DIRECTORY) != 0 ? PathKind::kDirectory : PathKind::kFile;
}

bool mayRead(const char* name) {
  const std::string path = withoutTrailingSeparator(name);
  FILESTATUS3 status{};
  if (DosQueryPathInfo(path.c_str(), FIL_STANDARD, &status, sizeof status) != NO_ERROR)
    return false;
  if ((status.attrFile & FILE_DIRECTORY) == 0) return true;
  // The path information of a directory comes from its parent: only a
  // search of its own entries meets the access a share or the system
  // denies.
  HDIR handle = HDIR_CREATE;
  FILEFINDBUF3 found{};
  ULONG count = 1;
  const char last = path.empty() ? '\\' : path.back();
  const std::string spec = path + (last == '\\' || last == '/' ? "*" : "\\*");
  const APIRET rc = DosFindFirst(spec.c_str(), &handle, FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY,
                                 &found, sizeof found, &count, FIL_STANDARD);
  if (rc == NO_ERROR) DosFindClose(handle);
  return rc == NO_ERROR || rc == ERROR_NO_MORE_FILES;
}

bool mayWrite(const char* name) {
  // Only a file carries a read-only attribute that keeps it from changing.
  FILESTATUS3 status{};
  if (DosQueryPathInfo(name, FIL_STANDARD, &status, sizeof status) != NO_ERROR) return false;
  return (status.attrFile & FILE_DIRECTORY) != 0 || (status.attrFile & FILE_READONLY) == 0;
}

std::string systemName(const char* name) {
  return name;
}

std::string programFile(const char* argv0) {
  return argv0;
}

long openFileSize(FILE* file) {
  // Measured by the C library: to the end and back to the start.
  if (std::fseek(file, 0, SEEK_END) != 0) return -1;
  const long size = std::ftell(file);
  if (std::fseek(file, 0, SEEK_SET) != 0) return -1;
  return size;
}

namespace {

// Seconds from 1 January 1970 to a local date and time, counted as if every
// day had 86400 seconds: enough to subtract one such moment from another.
long long localSeconds(int year, int month, int day, int hours, int minutes, int seconds) {
  // Days from the civil date, with March as the first month of the year.
  const int y = month <= 2 ? year - 1 : year;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yearOfEra = y - era * 400;
  const int dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  const long long days = static_cast<long long>(era) * 146097 + dayOfEra - 719468;
  return ((days * 24 + hours) * 60 + minutes) * 60 + seconds;
}

}  // namespace

// The system keeps a file's times in local time, to two seconds, and gives
// them by name.
OpenFileState openFileState(FILE* file, const char* name) {
  OpenFileState state;
  state.size = openFileSize(file);
  FILESTATUS3 status{};
  DATETIME now{};
  if (DosQueryPathInfo(name, FIL_STANDARD, &status, sizeof status) != NO_ERROR ||
      DosGetDateTime(&now) != NO_ERROR)
    return state;
  const unsigned date = status.fdateLastWrite;
  const unsigned time = status.ftimeLastWrite;
  const long long written =
      localSeconds(static_cast<int>(date >> 9) + 1980, static_cast<int>(date >> 5 & 15),
                   static_cast<int>(date & 31), static_cast<int>(time >> 11),
                   static_cast<int>(time >> 5 & 63), static_cast<int>(time & 31) * 2);
  state.writtenAgo =
      localSeconds(now.year, now.month, now.day, now.hours, now.minutes, now.seconds) - written;
  return state;
}

int removeFile(const char* name) {
  if (name == nullptr) return 1;
  if (DosDelete(name) == NO_ERROR) return 0;
  // The system keeps a loaded program or library file open: let it go.
  DosReplaceModule(name, nullptr, nullptr);
  // A read-only file: clear that attribute, keep the others.
  FILESTATUS3 status{};
  if (DosQueryPathInfo(name, FIL_STANDARD, &status, sizeof status) == NO_ERROR) {
    status.attrFile &= ~FILE_READONLY;
    DosSetPathInfo(name, FIL_STANDARD, &status, sizeof status, 0);
  }
  return DosDelete(name) == NO_ERROR ? 0 : 1;
}

Status renameFile(const char* from, const char* to) {
  const APIRET moved = DosMove(from, to);
  return moved == NO_ERROR ? Status() : failedWith(from, moved);
}

Status replaceFile(const char* from, const char* to) {
  if (DosMove(from, to) == NO_ERROR) return {};
  // Only a file is replaced: a directory of the name would be stepped aside
  // below like an old file and the new file put in its place.
  if (pathKind(to) == PathKind::kDirectory) return Status::systemError(from, EISDIR);
  // DosMove never replaces: the old file steps aside first and comes back
  // if the move fails, so `to` is never lost (openFile brings it back after
  // a kill in between).
  const std::string aside = asideName(to);
  removeFile(aside.c_str());
  APIRET moved = DosMove(to, aside.c_str());
  if (moved != NO_ERROR) return failedWith(to, moved);
  moved = DosMove(from, to);
  if (moved != NO_ERROR) {
    DosMove(aside.c_str(), to);
    return failedWith(from, moved);
  }
  removeFile(aside.c_str());
  return {};
}

Status truncateFile(const char* name, long size) {
  FILE* file = os2_fsopen(name, "r+b", SH_DENYNO);
  if (file == nullptr) return Status::lastSystemError(name);
  Status cut = os2_chsize(fileno(file), size) == 0 ? Status() : Status::lastSystemError(name);
  std::fclose(file);
  return cut;
}

bool systemFullPath(const char* path, std::string* result) {
  char full[CCHMAXPATH];
  if (DosQueryPathInfo(path, FIL_QUERYFULLNAME, full, sizeof full) != NO_ERROR) return false;
  *result = full;
  return true;
}

std::vector<std::string> findFiles(const char* directory, const char* pattern) {
  std::vector<std::string> names;
  const std::string spec = std::string(directory) + "*.*";
  // Read-only and archived files come; hidden, system and directories not.
  FindSearch search(spec.c_str(), FILE_NORMAL);
  while (const FILEFINDBUF3* found = search.next())
    if (wildMatch(pattern, found->achName, 0) != 0) names.emplace_back(found->achName);
  return names;
}

std::string otherOwnerOf(const char* /*name*/) {
  return {};  // files have no owners this program could tell apart
}

// OS/2 has no call that syncs one directory: each file's data goes down
// before it is closed, and the names with the buffers of every file.
CommitBatch::CommitBatch(std::string directory) : directory_(std::move(directory)) {}

CommitBatch::~CommitBatch() = default;

namespace {
Status resetFailed(const std::string& name, APIRET rc) {
  return rc == ERROR_DISK_FULL ? Status::systemError(name, ENOSPC) : failedWith(name.c_str(), rc);
}
}  // namespace

Status CommitBatch::written(FILE* file, const std::string& name) {
  if (std::fflush(file) != 0 || std::ferror(file) != 0) return Status::lastSystemError(name);
  if (const APIRET rc = DosResetBuffer(static_cast<HFILE>(os2_fileno(file))); rc != NO_ERROR)
    return resetFailed(name, rc);
  any_ = true;
  return {};
}

// A member on every system; here the data went down with each file.
Status CommitBatch::syncData() {  // NOLINT(readability-convert-member-functions-to-static)
  return {};
}

Status CommitBatch::syncNames() {
  if (!any_) return {};
  constexpr HFILE kEveryFile = 0xFFFF;
  const APIRET rc = DosResetBuffer(kEveryFile);
  return rc == NO_ERROR ? Status() : resetFailed(directory_, rc);
}

}  // namespace linktrail

// File services on Win32. Names are used as the program forms them: "\" is
// this system's own separator.
#include "lib/file_system.h"

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "lib/path.h"
#include "lib/wild_match.h"
#include "lib/win32/find_search.h"

namespace linktrail {

namespace {

constexpr char kNotRegular[] = "not a regular file";

// The calls of KERNEL32 report through GetLastError; the messages show the
// reason in the C runtime's terms, as for the other services.
Status systemFailed(const char* name) {
  switch (::GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return Status::systemError(name, ENOENT);
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
      return Status::systemError(name, EEXIST);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return Status::systemError(name, ENOSPC);
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return Status::systemError(name, EACCES);
    default:
      return Status::systemError(name, EIO);
  }
}

// The directory of a name, with its separator: "" for the current one.
std::string directoryOf(const char* name) {
  const char* end = name;
  for (const char* c = name; *c != '\0'; ++c)
    if (*c == '\\' || *c == '/' || *c == ':') end = c + 1;
  return {name, end};
}

// Makes an empty file under a name that nothing in `directory` has (not
// even a dangling link: CREATE_NEW refuses every name that is taken) and
// returns its handle, which lets the file be moved while it is open. The
// name goes to *made. INVALID_HANDLE_VALUE, with the reason in
// GetLastError, when no file can be made there.
HANDLE createFreshFile(const std::string& directory, std::string* made) {
  static std::atomic<unsigned> serial{0};
  const unsigned long process = ::GetCurrentProcessId();
  for (int tries = 0; tries < 1000; ++tries) {
    char leaf[40];
    std::snprintf(leaf, sizeof leaf, "~lt%lx-%x.new", process, serial.fetch_add(1));
    *made = directory + leaf;
    const HANDLE handle = ::CreateFileA(made->c_str(), GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) return handle;
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return INVALID_HANDLE_VALUE;
  }
  ::SetLastError(ERROR_FILE_EXISTS);
  return INVALID_HANDLE_VALUE;
}

// Moves our file `fresh` in the place of `name`, replacing what stands
// there: a link is replaced itself, never followed. A read-only file cannot
// be replaced: the second try clears that attribute, keeping the others.
Status putInPlace(const char* fresh, const char* name) {
  if (::MoveFileExA(fresh, name, MOVEFILE_REPLACE_EXISTING) != FALSE) return {};
  {
    FindSearch search(name);
    if (const WIN32_FIND_DATAA* found = search.next()) {
      const DWORD attributes =
          found->dwFileAttributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
      ::SetFileAttributesA(name, attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL);
    }
  }
  return ::MoveFileExA(fresh, name, MOVEFILE_REPLACE_EXISTING) != FALSE ? Status()
                                                                        : systemFailed(name);
}

FILE* openShared(const char* name, const char* mode, const char* share) {
  // The runtime opens in text mode unless the mode says "b": lines of the
  // text files end in CR LF.
  if (share == nullptr) return std::fopen(name, mode);
  const bool denyRead = std::strchr(share, 'r') != nullptr;
  const bool denyWrite = std::strchr(share, 'w') != nullptr;
  const int flag = denyRead && denyWrite ? _SH_DENYRW
                   : denyRead            ? _SH_DENYRD
                   : denyWrite           ? _SH_DENYWR
                                         : _SH_DENYNO;
  return ::_fsopen(name, mode, flag);
}
}  // namespace

Result<FILE*> openFile(const char* name, const char* mode, const char* share) {
  // The C runtime keeps the reason in errno, in the C library's terms.
  FILE* file = openShared(name, mode, share);
  if (file == nullptr) return Status::lastSystemError(name);
  return file;
}

Result<FILE*> createNewFile(const char* name, const char* mode) {
  // A directory stays; the open fails on it with the reason it always gave.
  if (pathKind(name) == PathKind::kDirectory) return openFile(name, mode);
  const bool binary = std::strchr(mode, 'b') != nullptr;
  // _O_EXCL is CREATE_NEW: the name must not exist, whatever it stands for.
  int fd = -1;
  const errno_t failed =
      ::_sopen_s(&fd, name, _O_WRONLY | _O_CREAT | _O_EXCL | (binary ? _O_BINARY : _O_TEXT),
                 _SH_DENYNO, _S_IREAD | _S_IWRITE);
  if (failed == EEXIST) {
    // Something stands under the name: a file left by a run that was killed,
    // or a link, perhaps dangling. Deleting it would delete what a link
    // points to, so a new file of ours is put in its place and written
    // through the handle it was made with.
    std::string fresh;
    const HANDLE made = createFreshFile(directoryOf(name), &fresh);
    if (made == INVALID_HANDLE_VALUE) return systemFailed(name);
    if (const Status covered = putInPlace(fresh.c_str(), name); !covered.ok()) {
      ::CloseHandle(made);
      ::DeleteFileA(fresh.c_str());
      return Status::systemError(name, covered.error());
    }
    fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(made),
                           _O_WRONLY | (binary ? _O_BINARY : _O_TEXT));
    if (fd < 0) {
      ::CloseHandle(made);
      return Status::lastSystemError(name);
    }
  } else if (failed != 0) {
    return Status::lastSystemError(name);
  }
  FILE* file = ::_fdopen(fd, binary ? "wb" : "w");
  if (file == nullptr) {
    Status notOpened = Status::lastSystemError(name);
    ::_close(fd);
    removeFile(name);  // the new file was made: it goes again
    return notOpened;
  }
  return file;
}

namespace {

Result<FILE*> openRegular(const char* name, bool followLink, bool* notRegular, long* size,
                          const char* mode) {
  *notRegular = false;
  const DWORD attributes = ::GetFileAttributesA(name);
  if (!followLink && attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    *notRegular = true;
    return Status::failure(name, kNotRegular);
  }
  // A device (NUL, CON) or a pipe opens at once; only reading it would wait
  // or never end.
  Result<FILE*> opened = openFile(name, mode);
  if (!opened.ok()) return opened;
  FILE* file = opened.value();
  const long measured = openFileSize(file);
  if (measured < 0 && ::GetFileType(reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(file)))) !=
                          FILE_TYPE_DISK) {
    std::fclose(file);
    *notRegular = true;
    return Status::failure(name, kNotRegular);
  }
  if (size != nullptr) *size = measured;
  return file;
}

}  // namespace

Result<FILE*> openRegularFile(const char* name, bool followLink, bool* notRegular, long* size) {
  return openRegular(name, followLink, notRegular, size, "rb");
}

Result<FILE*> openRegularTextFile(const char* name, bool* notRegular, long* size) {
  return openRegular(name, true, notRegular, size, "r");
}

Result<FILE*> openAppendFile(const char* name, bool* notRegular, long* size) {
  *notRegular = false;
  *size = -1;
  const DWORD attributes = ::GetFileAttributesA(name);
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
    *notRegular = true;
    return Status::failure(name, kNotRegular);
  }
  Result<FILE*> opened = openFile(name, "ab");
  if (!opened.ok()) return opened;
  FILE* file = opened.value();
  if (::GetFileType(reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(file)))) !=
          FILE_TYPE_DISK ||
      std::fseek(file, 0, SEEK_END) != 0 || (*size = std::ftell(file)) < 0) {
    std::fclose(file);
    *notRegular = true;
    return Status::failure(name, kNotRegular);
  }
  return file;
}

// A new file takes the directory's defaults, as the one it replaces had
// unless someone set its attributes; a read-only one cannot be replaced by
// a move at all, and the move reports that.
Status copyFileMode(const char* /*from*/, const char* /*to*/) {
  return {};
}

PathKind pathKind(const char* name) {
  const std::string path = withoutTrailingSeparator(name);
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? PathKind::kMissing
                                                                          : PathKind::kOther;
  }
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::kDirectory : PathKind::kFile;
}

bool mayRead(const char* name) {
  return ::GetFileAttributesA(name) != INVALID_FILE_ATTRIBUTES;
}

bool mayWrite(const char* name) {
  // The read-only attribute of a directory does not keep files from being
  // made in it.
  const DWORD attributes = ::GetFileAttributesA(name);
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
         (attributes & FILE_ATTRIBUTE_READONLY) == 0;
}

std::string systemName(const char* name) {
  return name;
}

std::string programFile(const char* argv0) {
  return argv0;
}

long openFileSize(FILE* file) {
  const int fd = ::_fileno(file);
  const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  if (handle == INVALID_HANDLE_VALUE || ::GetFileType(handle) != FILE_TYPE_DISK) return -1;
  const __int64 size = ::_filelengthi64(fd);
  // A long is 32 bits here: a larger file cannot be measured, as with ftell.
  if (size < 0 || size > LONG_MAX) return -1;
  return static_cast<long>(size);
}

OpenFileState openFileState(FILE* file, const char* /*name*/) {
  OpenFileState state;
  state.size = openFileSize(file);
  const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(file)));
  FILETIME written{};
  if (handle == INVALID_HANDLE_VALUE || ::GetFileTime(handle, nullptr, nullptr, &written) == 0)
    return state;
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  // Both count 100-nanosecond steps since 1601 in UTC.
  const auto ticks = [](const FILETIME& time) {
    return static_cast<long long>(static_cast<uint64_t>(time.dwHighDateTime) << 32 |
                                  time.dwLowDateTime);
  };
  state.writtenAgo = (ticks(now) - ticks(written)) / 10000000;
  return state;
}

int removeFile(const char* name) {
  if (name == nullptr) return 1;
  // Only a name that does not exist at all is missing: a dangling link is
  // not seen by its attributes, only by the search that finds it unlisted.
  if (::GetFileAttributesA(name) == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) return 1;
    FindSearch search(name);
    if (search.next() == nullptr && ::GetLastError() != ERROR_NO_MORE_FILES) return 1;
  }
  // DeleteFileA deletes what a link points to (Wine does so with a file
  // link): the name is first covered by a new empty file of ours, which
  // replaces a link itself, and that file is deleted. putInPlace makes the
  // second try, with the read-only attribute cleared.
  std::string fresh;
  const HANDLE made = createFreshFile(directoryOf(name), &fresh);
  if (made == INVALID_HANDLE_VALUE) return 1;
  ::CloseHandle(made);
  if (!putInPlace(fresh.c_str(), name).ok()) {
    ::DeleteFileA(fresh.c_str());
    return 1;
  }
  return ::DeleteFileA(name) != FALSE ? 0 : 1;
}

Status renameFile(const char* from, const char* to) {
  return ::MoveFileA(from, to) != FALSE ? Status() : systemFailed(from);
}

Status replaceFile(const char* from, const char* to) {
  // Written through: the move returns once it is on the disk, as no
  // directory can be synced after it.
  return ::MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE
             ? Status()
             : systemFailed(from);
}

Status truncateFile(const char* name, long size) {
  FILE* file = std::fopen(name, "r+b");
  if (file == nullptr) return Status::lastSystemError(name);
  Status cut = ::_chsize(::_fileno(file), size) == 0 ? Status() : Status::lastSystemError(name);
  std::fclose(file);
  return cut;
}

bool systemFullPath(const char* path, std::string* result) {
  char buffer[MAX_PATH];
  DWORD length = ::GetFullPathNameA(path, sizeof buffer, buffer, nullptr);
  if (length == 0) return false;
  if (length < sizeof buffer) {
    result->assign(buffer, length);
    return true;
  }
  std::string longer(length, '\0');
  length = ::GetFullPathNameA(path, static_cast<DWORD>(longer.size()), longer.data(), nullptr);
  if (length == 0 || length >= longer.size()) return false;
  longer.resize(length);
  *result = longer;
  return true;
}

std::vector<std::string> findFiles(const char* directory, const char* pattern) {
  std::vector<std::string> names;
  const std::string spec = std::string(directory) + "*.*";
  FindSearch search(spec.c_str());
  constexpr DWORD kNotOrdinary =
      FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  while (const WIN32_FIND_DATAA* found = search.next()) {
    if ((found->dwFileAttributes & kNotOrdinary) != 0) continue;
    if (wildMatch(pattern, found->cFileName, 0) != 0) names.emplace_back(found->cFileName);
  }
  return names;
}

std::string otherOwnerOf(const char* /*name*/) {
  return {};  // files have no owners this program could tell apart
}

// Win32 syncs no directory: each file's data goes down before it is closed,
// and the move that puts it in place is written through (replaceFile).
CommitBatch::CommitBatch(std::string directory) : directory_(std::move(directory)) {}

CommitBatch::~CommitBatch() = default;

Status CommitBatch::written(FILE* file, const std::string& name) {
  if (std::fflush(file) != 0 || std::ferror(file) != 0) return Status::lastSystemError(name);
  const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(file)));
  if (handle == INVALID_HANDLE_VALUE) return Status::systemError(name, EBADF);
  if (::FlushFileBuffers(handle) == FALSE) return systemFailed(name.c_str());
  any_ = true;
  return {};
}

// A member on every system; here the data went down with each file.
Status CommitBatch::syncData() {  // NOLINT(readability-convert-member-functions-to-static)
  return {};
}

// The moves were written through.
Status CommitBatch::syncNames() {  // NOLINT(readability-convert-member-functions-to-static)
  return {};
}

}  // namespace linktrail

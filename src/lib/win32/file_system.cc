// File services on Win32. Names are used as the program forms them: "\" is
// this system's own separator.
#include "lib/file_system.h"

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "lib/path.h"
#include "lib/wild_match.h"
#include "lib/win32/find_search.h"

namespace linktrail {

namespace {

constexpr char kNotRegular[] = "not a regular file";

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
  removeFile(name);  // left by a run that was killed
  // A directory stays; the open fails on it with the reason it always gave.
  if (pathKind(name) == PathKind::kDirectory) return openFile(name, mode);
  const bool binary = std::strchr(mode, 'b') != nullptr;
  // _O_EXCL is CREATE_NEW: the name must not exist, whatever it stands for.
  int fd = -1;
  const errno_t failed =
      ::_sopen_s(&fd, name, _O_WRONLY | _O_CREAT | _O_EXCL | (binary ? _O_BINARY : _O_TEXT),
                 _SH_DENYNO, _S_IREAD | _S_IWRITE);
  if (failed != 0) return Status::lastSystemError(name);
  FILE* file = ::_fdopen(fd, binary ? "wb" : "w");
  if (file == nullptr) {
    Status notOpened = Status::lastSystemError(name);
    ::_close(fd);
    std::remove(name);  // the new file was made: it goes again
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

int removeFile(const char* name) {
  if (name == nullptr) return 1;
  if (std::remove(name) == 0) return 0;
  // A read-only file: clear that attribute, keep the others, try once more.
  {
    FindSearch search(name);
    if (const WIN32_FIND_DATAA* found = search.next()) {
      const DWORD attributes =
          found->dwFileAttributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
      ::SetFileAttributesA(name, attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL);
    }
  }
  return std::remove(name) == 0 ? 0 : 1;
}

namespace {

// The moves report through GetLastError; the messages show the reason in the
// C runtime's terms, as for the other services.
Status moveFailed(const char* from) {
  switch (::GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return Status::systemError(from, ENOENT);
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
      return Status::systemError(from, EEXIST);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return Status::systemError(from, ENOSPC);
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return Status::systemError(from, EACCES);
    default:
      return Status::systemError(from, EIO);
  }
}

}  // namespace

Status renameFile(const char* from, const char* to) {
  return ::MoveFileA(from, to) != FALSE ? Status() : moveFailed(from);
}

Status replaceFile(const char* from, const char* to) {
  return ::MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) != FALSE ? Status() : moveFailed(from);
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

}  // namespace linktrail

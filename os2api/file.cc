// Files of the emulated system: moves that never replace, deletes that
// respect the read-only attribute, path information and the runtime's fopen.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host.h"
#include "os2api.h"

using os2api::fileError;
using os2api::hostPath;

APIRET DosMove(PCSZ pszOld, PCSZ pszNew) {
  const std::string from = hostPath(pszOld);
  const std::string to = hostPath(pszNew);
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
    return NO_ERROR;
  if (errno == EEXIST) return ERROR_ACCESS_DENIED;
  if (errno != EINVAL && errno != ENOSYS) return fileError(errno);
  // A file system without the no-replace rename: check, then rename.
  struct stat info;
  if (::lstat(to.c_str(), &info) == 0) return ERROR_ACCESS_DENIED;
  return std::rename(from.c_str(), to.c_str()) == 0 ? NO_ERROR : fileError(errno);
}

APIRET DosDelete(PCSZ pszFile) {
  const std::string path = hostPath(pszFile);
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0) return fileError(errno);
  if (S_ISDIR(info.st_mode) || (info.st_mode & S_IWUSR) == 0) return ERROR_ACCESS_DENIED;
  return ::unlink(path.c_str()) == 0 ? NO_ERROR : fileError(errno);
}

APIRET DosResetBuffer(HFILE hFile) {
  // The emulated system's handles are the host's descriptors; "every file"
  // is every file system the host has.
  if (hFile == 0xFFFF) {
    ::sync();
    return NO_ERROR;
  }
  if (hFile > static_cast<HFILE>(INT_MAX) || ::fcntl(static_cast<int>(hFile), F_GETFD) < 0)
    return ERROR_INVALID_HANDLE;
  if (::fsync(static_cast<int>(hFile)) == 0) return NO_ERROR;
  if (errno == EBADF || errno == EINVAL) return ERROR_INVALID_HANDLE;
  return errno == ENOSPC ? ERROR_DISK_FULL : ERROR_WRITE_FAULT;
}

APIRET DosReplaceModule(PCSZ pszOldModule, PCSZ pszNewModule, PCSZ /*pszBackupModule*/) {
  // This system keeps no module files open; without a replacement there is
  // nothing to let go of.
  if (pszOldModule == nullptr) return ERROR_INVALID_PARAMETER;
  struct stat info;
  if (::stat(hostPath(pszOldModule).c_str(), &info) != 0) return fileError(errno);
  if (pszNewModule == nullptr) return NO_ERROR;
  return ERROR_ACCESS_DENIED;
}

namespace {

// The absolute form of a name, "." and ".." resolved, "\" separated.
APIRET fullName(PCSZ name, char* buffer, ULONG size) {
  std::string path = hostPath(name);
  if (path.empty()) return ERROR_INVALID_NAME;
  if (path[0] != '/') {
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd) == nullptr) return ERROR_PATH_NOT_FOUND;
    path = std::string(cwd) + "/" + path;
  }
  std::vector<std::string> parts;
  std::string::size_type start = 0;
  while (start <= path.size()) {
    std::string::size_type end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string result;
  for (const std::string& part : parts) {
    result += '\\';
    result += part;
  }
  if (result.empty()) result += '\\';
  if (result.size() + 1 > size) return ERROR_BUFFER_OVERFLOW;
  std::memcpy(buffer, result.c_str(), result.size() + 1);
  return NO_ERROR;
}

}  // namespace

APIRET DosQueryPathInfo(PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf) {
  if (pszPathName == nullptr || pInfoBuf == nullptr) return ERROR_INVALID_PARAMETER;
  if (ulInfoLevel == FIL_QUERYFULLNAME)
    return fullName(pszPathName, static_cast<char*>(pInfoBuf), cbInfoBuf);
  if (ulInfoLevel != FIL_STANDARD) return ERROR_INVALID_LEVEL;
  if (cbInfoBuf < sizeof(FILESTATUS3)) return ERROR_BUFFER_OVERFLOW;
  const std::string path = hostPath(pszPathName);
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return fileError(errno);
  FILESTATUS3 status{};
  status.fdateCreation = status.fdateLastAccess = status.fdateLastWrite = os2api::dosDate(info);
  status.ftimeCreation = status.ftimeLastAccess = status.ftimeLastWrite = os2api::dosTime(info);
  status.cbFile = static_cast<ULONG>(info.st_size);
  status.cbFileAlloc = static_cast<ULONG>(info.st_blocks * 512);
  status.attrFile = os2api::attributesOf(path, info);
  std::memcpy(pInfoBuf, &status, sizeof status);
  return NO_ERROR;
}

APIRET DosSetPathInfo(PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf,
                      ULONG /*flOptions*/) {
  if (pszPathName == nullptr || pInfoBuf == nullptr) return ERROR_INVALID_PARAMETER;
  if (ulInfoLevel != FIL_STANDARD) return ERROR_INVALID_LEVEL;
  if (cbInfoBuf < sizeof(FILESTATUS3)) return ERROR_BUFFER_OVERFLOW;
  FILESTATUS3 status;
  std::memcpy(&status, pInfoBuf, sizeof status);
  const std::string path = hostPath(pszPathName);
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return fileError(errno);
  // Only the read-only bit maps onto the host; hidden follows the name.
  mode_t mode = info.st_mode & 07777;
  if ((status.attrFile & FILE_READONLY) != 0)
    mode &= static_cast<mode_t>(~(S_IWUSR | S_IWGRP | S_IWOTH));
  else
    mode |= S_IWUSR;
  return ::chmod(path.c_str(), mode) == 0 ? NO_ERROR : fileError(errno);
}

APIRET DosQueryHType(HFILE hFile, PULONG pType, PULONG pAttr) {
  if (pType == nullptr || pAttr == nullptr) return ERROR_INVALID_PARAMETER;
  struct stat info;
  if (::fstat(static_cast<int>(hFile), &info) != 0) return ERROR_INVALID_HANDLE;
  // A host FIFO or socket is the emulated system's pipe; whatever else is no
  // ordinary file (a terminal, /dev/zero) is one of its devices.
  *pType = S_ISREG(info.st_mode)                              ? HANDTYPE_FILE
           : S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode) ? HANDTYPE_PIPE
                                                              : HANDTYPE_DEVICE;
  *pAttr = 0;
  return NO_ERROR;
}

FILE* os2_fsopen(const char* name, const char* mode, int /*shflag*/) {
  if (name == nullptr || mode == nullptr) return nullptr;
  std::string hostMode;
  for (const char* m = mode; *m != '\0'; ++m)
    if (*m != 't') hostMode += *m;  // the host runtime knows no text mode
  if (hostMode[0] != 'r') return std::fopen(hostPath(name).c_str(), hostMode.c_str());
  // The emulated system's files are never pipes: a host FIFO answers at once
  // (and cannot be measured) instead of waiting for a writer.
  const int fd = ::open(hostPath(name).c_str(),
                        (hostMode.find('+') != std::string::npos ? O_RDWR : O_RDONLY) | O_NONBLOCK);
  if (fd < 0) return nullptr;
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  FILE* file = ::fdopen(fd, hostMode.c_str());
  if (file == nullptr) ::close(fd);
  return file;
}

int os2_sopen(const char* name, int oflag, int /*shflag*/, int pmode) {
  if (name == nullptr) {
    errno = EINVAL;
    return -1;
  }
  int flags = (oflag & OS2_O_WRONLY) != 0 ? O_WRONLY : O_RDONLY;
  if ((oflag & OS2_O_CREAT) != 0) flags |= O_CREAT;
  if ((oflag & OS2_O_EXCL) != 0) flags |= O_EXCL | O_NOFOLLOW;
  return ::open(hostPath(name).c_str(), flags, static_cast<mode_t>(pmode));
}

int os2_close(int handle) {
  return ::close(handle);
}

FILE* os2_fdopen(int handle, const char* mode) {
  std::string hostMode;
  for (const char* m = mode; *m != '\0'; ++m)
    if (*m != 't') hostMode += *m;
  return ::fdopen(handle, hostMode.c_str());
}

int os2_fileno(FILE* stream) {
  return ::fileno(stream);
}

int os2_chsize(int handle, long size) {
  return ::ftruncate(handle, static_cast<off_t>(size)) == 0 ? 0 : -1;
}

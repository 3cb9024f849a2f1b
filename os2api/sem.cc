// Named semaphores of the emulated system. "\SEM32\NAME" is a small file in
// the system directory's sem32 folder, shared by every process that has it
// open; open-file-description locks on its first bytes do the work:
//   byte 0  held exclusively by the owner of a mutex semaphore
//   byte 1  held shared by every process that has the semaphore open; the
//           last one to close it deletes the file, as OS/2 frees a semaphore
//           with its last user
//   byte 2  held briefly while an event semaphore's post count changes
// The owner of a mutex writes its process id at kMarkOffset and clears it on
// release, so a mark found by the next owner means the previous one died
// without releasing. A process has one handle per semaphore; opening it
// again counts up, as on OS/2.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "host.h"
#include "os2api.h"

namespace {

constexpr off_t kOwnerByte = 0;
constexpr off_t kUserByte = 1;
constexpr off_t kStateByte = 2;
constexpr off_t kKindOffset = 8;    // 'M' mutex, 'E' event
constexpr off_t kMarkOffset = 16;   // owner's process id, decimal, NUL padded
constexpr off_t kCountOffset = 48;  // event post count, decimal, NUL padded
constexpr std::size_t kFieldSize = 16;

struct Semaphore {
  int fd = -1;
  std::string path;
  char kind = 'M';
  ULONG opens = 0;
  ULONG owned = 0;  // request count of this process (mutex)
};

std::mutex tableLock;
std::map<ULONG, Semaphore> table;
ULONG nextHandle = 0x100;

bool lockByte(int fd, off_t byte, short type, bool wait) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = byte;
  range.l_len = 1;
  while (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &range) != 0)
    if (errno != EINTR) return false;
  return true;
}

void nap() {
  const timespec step{0, 5'000'000};  // 5 ms
  ::nanosleep(&step, nullptr);
}

long long nowMs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

std::string readField(int fd, off_t offset) {
  char field[kFieldSize + 1] = {};
  if (::pread(fd, field, kFieldSize, offset) <= 0) return "";
  return field;
}

void writeField(int fd, off_t offset, const std::string& text) {
  char field[kFieldSize] = {};
  text.copy(field, kFieldSize);
  static_cast<void>(::pwrite(fd, field, kFieldSize, offset));
}

void makeDirectories(const std::string& path) {
  for (std::string::size_type slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (::mkdir(part.c_str(), 0777) == 0) ::chmod(part.c_str(), 01777);
    if (slash == std::string::npos) break;
  }
}

APIRET semaphorePath(PCSZ name, std::string* path) {
  if (name == nullptr) return ERROR_INVALID_NAME;
  const std::string given = os2api::hostPath(name);
  static const char kPrefix[] = "/sem32/";
  const std::size_t prefixLength = sizeof kPrefix - 1;
  if (given.size() <= prefixLength) return ERROR_INVALID_NAME;
  for (std::size_t i = 0; i < prefixLength; ++i)
    if (std::tolower(static_cast<unsigned char>(given[i])) != kPrefix[i]) return ERROR_INVALID_NAME;
  std::string file;
  for (std::size_t i = prefixLength; i < given.size(); ++i)
    file += given[i] == '/' ? '!'
                            : static_cast<char>(std::toupper(static_cast<unsigned char>(given[i])));
  if (file.size() >= CCHMAXPATHCOMP) return ERROR_FILENAME_EXCED_RANGE;
  const std::string directory = os2api::systemDirectory() + "/sem32";
  makeDirectories(directory);
  *path = directory + "/" + file;
  return NO_ERROR;
}

// Serialises creating, opening and deleting semaphore files between processes.
class DirectoryLock {
 public:
  DirectoryLock() {
    const std::string directory = os2api::systemDirectory() + "/sem32";
    makeDirectories(directory);
    fd_ = ::open((directory + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;
  ~DirectoryLock() {
    if (fd_ >= 0) ::close(fd_);
  }

 private:
  int fd_ = -1;
};

// Whether any other process has the semaphore open (this one holds its
// shared lock on the user byte, or none yet).
bool othersUse(int fd) {
  if (!lockByte(fd, kUserByte, F_WRLCK, false)) return true;
  lockByte(fd, kUserByte, F_RDLCK, false);
  return false;
}

// The file of a semaphore that this process does not have open yet. fresh:
// the semaphore is new, its file just made or left behind by processes that
// ended.
APIRET openFile(const std::string& path, bool create, int* fd, bool* fresh) {
  *fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (*fd >= 0) {
    if (othersUse(*fd)) {
      if (!create) return NO_ERROR;
      ::close(*fd);
      return ERROR_DUPLICATE_NAME;
    }
    if (create) {
      *fresh = true;
      static_cast<void>(::ftruncate(*fd, 0));
      return NO_ERROR;
    }
    ::unlink(path.c_str());
    ::close(*fd);
    return ERROR_SEM_NOT_FOUND;
  }
  if (errno != ENOENT) return os2api::fileError(errno);
  if (!create) return ERROR_SEM_NOT_FOUND;
  *fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (*fd < 0) return os2api::fileError(errno);
  ::fchmod(*fd, 0666);
  *fresh = true;
  return NO_ERROR;
}

APIRET openSemaphore(PCSZ name, char kind, bool create, ULONG initialCount, ULONG* handle) {
  if (handle == nullptr) return ERROR_INVALID_PARAMETER;
  std::string path;
  if (const APIRET rc = semaphorePath(name, &path); rc != NO_ERROR) return rc;
  DirectoryLock directory;
  std::lock_guard<std::mutex> guard(tableLock);
  for (auto& [open, semaphore] : table) {
    if (semaphore.path != path) continue;
    if (create) return ERROR_DUPLICATE_NAME;
    if (semaphore.kind != kind) return ERROR_INVALID_HANDLE;
    ++semaphore.opens;
    *handle = open;
    return NO_ERROR;
  }
  bool fresh = false;
  int fd = -1;
  if (const APIRET rc = openFile(path, create, &fd, &fresh); rc != NO_ERROR) return rc;
  lockByte(fd, kUserByte, F_RDLCK, true);
  if (fresh) {
    writeField(fd, kKindOffset, std::string(1, kind));
    writeField(fd, kMarkOffset, "");
    writeField(fd, kCountOffset, std::to_string(initialCount));
  } else if (readField(fd, kKindOffset) != std::string(1, kind)) {
    ::close(fd);
    return ERROR_INVALID_HANDLE;
  }
  Semaphore semaphore;
  semaphore.fd = fd;
  semaphore.path = path;
  semaphore.kind = kind;
  semaphore.opens = 1;
  *handle = nextHandle++;
  table[*handle] = semaphore;
  return NO_ERROR;
}

APIRET closeSemaphore(ULONG handle, char kind) {
  DirectoryLock directory;
  std::lock_guard<std::mutex> guard(tableLock);
  const auto found = table.find(handle);
  if (found == table.end() || found->second.kind != kind) return ERROR_INVALID_HANDLE;
  Semaphore& semaphore = found->second;
  if (semaphore.owned > 0) return ERROR_SEM_BUSY;
  if (--semaphore.opens > 0) return NO_ERROR;
  if (!othersUse(semaphore.fd)) ::unlink(semaphore.path.c_str());
  ::close(semaphore.fd);
  table.erase(found);
  return NO_ERROR;
}

// The semaphore of a handle, copied out of the table (one thread per process
// uses it; the table lock is not held while waiting).
bool find(ULONG handle, char kind, Semaphore* semaphore) {
  std::lock_guard<std::mutex> guard(tableLock);
  const auto found = table.find(handle);
  if (found == table.end() || found->second.kind != kind) return false;
  *semaphore = found->second;
  return true;
}

void setOwned(ULONG handle, ULONG owned) {
  std::lock_guard<std::mutex> guard(tableLock);
  const auto found = table.find(handle);
  if (found != table.end()) found->second.owned = owned;
}

ULONG eventCount(int fd) {
  return static_cast<ULONG>(std::strtoul(readField(fd, kCountOffset).c_str(), nullptr, 10));
}

}  // namespace

APIRET DosCreateMutexSem(PCSZ pszName, PHMTX phmtx, ULONG /*flAttr: named ones are shared*/,
                         BOOL32 fState) {
  const APIRET rc = openSemaphore(pszName, 'M', true, 0, phmtx);
  if (rc == NO_ERROR && fState != 0) return DosRequestMutexSem(*phmtx, SEM_IMMEDIATE_RETURN);
  return rc;
}

APIRET DosOpenMutexSem(PCSZ pszName, PHMTX phmtx) {
  return openSemaphore(pszName, 'M', false, 0, phmtx);
}

APIRET DosRequestMutexSem(HMTX hmtx, ULONG ulTimeout) {
  Semaphore semaphore;
  if (!find(hmtx, 'M', &semaphore)) return ERROR_INVALID_HANDLE;
  if (semaphore.owned > 0) {
    setOwned(hmtx, semaphore.owned + 1);
    return NO_ERROR;
  }
  const long long deadline = nowMs() + ulTimeout;
  while (!lockByte(semaphore.fd, kOwnerByte, F_WRLCK, false)) {
    if (errno != EAGAIN && errno != EACCES) return ERROR_INVALID_HANDLE;
    if (ulTimeout != SEM_INDEFINITE_WAIT && nowMs() >= deadline) return ERROR_TIMEOUT;
    nap();
  }
  const bool ownerDied = !readField(semaphore.fd, kMarkOffset).empty();
  writeField(semaphore.fd, kMarkOffset, std::to_string(::getpid()));
  setOwned(hmtx, 1);
  return ownerDied ? ERROR_SEM_OWNER_DIED : NO_ERROR;
}

APIRET DosReleaseMutexSem(HMTX hmtx) {
  Semaphore semaphore;
  if (!find(hmtx, 'M', &semaphore)) return ERROR_INVALID_HANDLE;
  if (semaphore.owned == 0) return ERROR_NOT_OWNER;
  setOwned(hmtx, semaphore.owned - 1);
  if (semaphore.owned == 1) {
    writeField(semaphore.fd, kMarkOffset, "");
    lockByte(semaphore.fd, kOwnerByte, F_UNLCK, false);
  }
  return NO_ERROR;
}

APIRET DosCloseMutexSem(HMTX hmtx) {
  return closeSemaphore(hmtx, 'M');
}

APIRET DosCreateEventSem(PCSZ pszName, PHEV phev, ULONG /*flAttr*/, BOOL32 fState) {
  return openSemaphore(pszName, 'E', true, fState != 0 ? 1 : 0, phev);
}

APIRET DosOpenEventSem(PCSZ pszName, PHEV phev) {
  return openSemaphore(pszName, 'E', false, 0, phev);
}

APIRET DosPostEventSem(HEV hev) {
  Semaphore semaphore;
  if (!find(hev, 'E', &semaphore)) return ERROR_INVALID_HANDLE;
  lockByte(semaphore.fd, kStateByte, F_WRLCK, true);
  const ULONG count = eventCount(semaphore.fd) + 1;
  writeField(semaphore.fd, kCountOffset, std::to_string(count));
  lockByte(semaphore.fd, kStateByte, F_UNLCK, false);
  return count > 1 ? ERROR_ALREADY_POSTED : NO_ERROR;
}

APIRET DosResetEventSem(HEV hev, PULONG pulPostCt) {
  Semaphore semaphore;
  if (!find(hev, 'E', &semaphore)) return ERROR_INVALID_HANDLE;
  lockByte(semaphore.fd, kStateByte, F_WRLCK, true);
  const ULONG count = eventCount(semaphore.fd);
  writeField(semaphore.fd, kCountOffset, "0");
  lockByte(semaphore.fd, kStateByte, F_UNLCK, false);
  if (pulPostCt != nullptr) *pulPostCt = count;
  return count == 0 ? ERROR_ALREADY_RESET : NO_ERROR;
}

APIRET DosWaitEventSem(HEV hev, ULONG ulTimeout) {
  Semaphore semaphore;
  if (!find(hev, 'E', &semaphore)) return ERROR_INVALID_HANDLE;
  const long long deadline = nowMs() + ulTimeout;
  for (;;) {
    lockByte(semaphore.fd, kStateByte, F_RDLCK, true);
    const ULONG count = eventCount(semaphore.fd);
    lockByte(semaphore.fd, kStateByte, F_UNLCK, false);
    if (count > 0) return NO_ERROR;
    if (ulTimeout != SEM_INDEFINITE_WAIT && nowMs() >= deadline) return ERROR_TIMEOUT;
    nap();
  }
}

APIRET DosCloseEventSem(HEV hev) {
  return closeSemaphore(hev, 'E');
}

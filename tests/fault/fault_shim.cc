// A fault seam under the file services, linked into test builds of the POSIX
// and OS/2 programs only: GNU ld's --wrap sends the program's fopen, fdopen,
// open, close, fclose, fileno, rename, renameat2, link, unlink, truncate,
// ftruncate, fsync, fdatasync, syncfs and sync here. Two
// environment variables drive it:
//
//   LINKTRAIL_FAULTS   "op=pattern;op=pattern...": the named operation fails
//                      on every file whose last name component matches the
//                      shell pattern. op is one of
//                        open       an open for writing fails (EACCES)
//                        read       every read fails (EIO)
//                        short      read on from the start, the file ends
//                                   halfway (as a file cut while it is read);
//                                   after a seek into it, it reads whole
//                        write      a write puts half its bytes on disk, then
//                                   fails (ENOSPC), as on a full disk
//                        close      the close fails (EIO)
//                        quietclose fclose answers 0 whatever happened, as
//                                   one C runtime does after a failed flush
//                        rename     a rename or link to or from it fails (EACCES)
//                        unlink     its removal fails (EACCES)
//                        truncate   cutting it fails (EIO)
//                        sync       its data never reaches the disk: an
//                                   fsync or fdatasync of it (a file or a
//                                   directory) fails (EIO), and so does a
//                                   syncfs after it was written, as Linux
//                                   reports a failed write-back there
//                        nomem      its open throws std::bad_alloc, as when
//                                   memory ran out on the way
//   LINKTRAIL_CRASH_AT N   the process kills itself (SIGKILL) just before its
//                      Nth file event: an open, a write reaching the system,
//                      a rename, link, unlink, truncate or sync.
//   LINKTRAIL_CRASH_TRACE path   at exit, the file events are written there,
//                      one line each: the operation and the file's name (to
//                      choose the kill points, and to check the order of
//                      the syncs, renames and deletions: "sync NAME" for an
//                      fsync or fdatasync of the file or directory opened as
//                      NAME, "syncfs NAME" for a syncfs, "syncall" for a
//                      sync of every file system).
// The scan opens packets on reader threads too, so the event count, the trace
// and the list of streams are kept under one lock.
#include <fcntl.h>
#include <fnmatch.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <vector>

extern "C" {
FILE* __real_fopen(const char* name, const char* mode);
int __real_fclose(FILE* file);
int __real_fileno(FILE* file);
int __real_rename(const char* from, const char* to);
int __real_renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags);
int __real_link(const char* from, const char* to);
int __real_unlink(const char* name);
int __real_truncate(const char* name, off_t size);
int __real_ftruncate(int fd, off_t size);
int __real_fsync(int fd);
int __real_fdatasync(int fd);
int __real_syncfs(int fd);
void __real_sync();
int __real_close(int fd);
int __real_open(const char* name, int flags, ...);
FILE* __real_fdopen(int fd, const char* mode);
}

namespace {

enum Fault : unsigned {
  kOpen = 1,
  kRead = 2,
  kShort = 4,
  kWrite = 8,
  kClose = 16,
  kQuietClose = 32,
  kRename = 64,
  kUnlink = 128,
  kTruncate = 256,
  kNoMemory = 512,
  kSync = 1024,
};

struct Rule {
  unsigned fault;
  std::string pattern;
};

struct Stream {
  int fd = -1;
  unsigned faults = 0;
  bool seekedInto = false;  // the last seek went past the start
  FILE* file = nullptr;
  std::string name;
};

std::vector<Rule>& rules() {
  static std::vector<Rule> parsed = [] {
    std::vector<Rule> result;
    const char* text = std::getenv("LINKTRAIL_FAULTS");
    if (text == nullptr) return result;
    static const struct {
      const char* name;
      unsigned fault;
    } kNames[] = {{"open", kOpen},      {"read", kRead},     {"short", kShort},
                  {"write", kWrite},    {"close", kClose},   {"quietclose", kQuietClose},
                  {"rename", kRename},  {"unlink", kUnlink}, {"truncate", kTruncate},
                  {"nomem", kNoMemory}, {"sync", kSync}};
    std::string all = text;
    for (std::size_t start = 0; start < all.size();) {
      std::size_t end = all.find(';', start);
      if (end == std::string::npos) end = all.size();
      const std::string entry = all.substr(start, end - start);
      const std::size_t equal = entry.find('=');
      if (equal != std::string::npos)
        for (const auto& n : kNames)
          if (entry.compare(0, equal, n.name) == 0 && std::strlen(n.name) == equal)
            result.push_back({n.fault, entry.substr(equal + 1)});
      start = end + 1;
    }
    return result;
  }();
  return parsed;
}

unsigned faultsOf(const char* name) {
  if (name == nullptr) return 0;
  const char* slash = std::strrchr(name, '/');
  const char* last = slash != nullptr ? slash + 1 : name;
  unsigned faults = 0;
  for (const Rule& rule : rules())
    if (::fnmatch(rule.pattern.c_str(), last, 0) == 0) faults |= rule.fault;
  return faults;
}

long crashAt() {
  static const long at = [] {
    const char* text = std::getenv("LINKTRAIL_CRASH_AT");
    return text != nullptr ? std::atol(text) : 0L;
  }();
  return at;
}

// Writes are events only where kill points are chosen or taken: the streams
// that count them are the shim's own.
bool countsWrites() {
  static const bool counts = crashAt() > 0 || std::getenv("LINKTRAIL_CRASH_TRACE") != nullptr;
  return counts;
}

long events = 0;
std::string trace;

// Recursive: a close in a wrapper may flush, and the flush counts a write.
std::recursive_mutex& shimLock() {
  static std::recursive_mutex lock;
  return lock;
}

struct TraceAtExit {
  ~TraceAtExit() {
    const char* path = std::getenv("LINKTRAIL_CRASH_TRACE");
    if (path == nullptr) return;
    const int fd = __real_open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return;
    if (::write(fd, trace.data(), trace.size()) < 0) {
    }
    ::close(fd);
  }
} traceAtExit;

void fileEvent(const char* what, const char* name) {
  const std::lock_guard<std::recursive_mutex> hold(shimLock());
  ++events;
  if (crashAt() > 0 && events >= crashAt()) ::raise(SIGKILL);
  trace.append(what);
  if (name != nullptr && *name != '\0') trace.append(" ").append(name);
  trace.append("\n");
}

std::map<int, std::string>& handleNames() {
  static std::map<int, std::string> names;
  return names;
}

// The name every descriptor was opened with, for the syncs, which see only
// the descriptor, and the count of writes that cannot reach the disk when it
// was opened. It outlives the fdopen; a close or fclose forgets it.
struct Opened {
  std::string name;
  long lostWrites = 0;
};
long lostWrites = 0;  // writes to files whose data never reaches the disk

std::map<int, Opened>& openedNames() {
  static std::map<int, Opened> names;
  return names;
}

void opened(int fd, const char* name) {
  openedNames()[fd] = {name, lostWrites};
}

std::vector<Stream*>& streams() {
  static std::vector<Stream*> open;
  return open;
}

Stream* streamOf(FILE* file) {
  for (Stream* s : streams())
    if (s->file == file) return s;
  return nullptr;
}

ssize_t readStream(void* cookie, char* buffer, size_t size) {
  Stream* s = static_cast<Stream*>(cookie);
  if ((s->faults & kRead) != 0) {
    errno = EIO;
    return -1;
  }
  if ((s->faults & kShort) != 0 && !s->seekedInto) {
    const off_t at = ::lseek(s->fd, 0, SEEK_CUR);
    const off_t half = ::lseek(s->fd, 0, SEEK_END) / 2;
    ::lseek(s->fd, at, SEEK_SET);
    if (at >= half) return 0;
    if (static_cast<off_t>(size) > half - at) size = static_cast<size_t>(half - at);
  }
  return ::read(s->fd, buffer, size);
}

ssize_t writeStream(void* cookie, const char* buffer, size_t size) {
  Stream* s = static_cast<Stream*>(cookie);
  fileEvent("write", s->name.c_str());
  if ((s->faults & kSync) != 0) {
    const std::lock_guard<std::recursive_mutex> hold(shimLock());
    ++lostWrites;
  }
  if ((s->faults & kWrite) != 0) {
    if (size / 2 > 0 && ::write(s->fd, buffer, size / 2) < 0) {
    }
    errno = ENOSPC;
    return 0;
  }
  return ::write(s->fd, buffer, size);
}

int seekStream(void* cookie, off64_t* offset, int whence) {
  Stream* s = static_cast<Stream*>(cookie);
  const off64_t at = ::lseek64(s->fd, *offset, whence);
  if (at < 0) return -1;
  s->seekedInto = at != 0;
  *offset = at;
  return 0;
}

int closeStream(void* cookie) {
  Stream* s = static_cast<Stream*>(cookie);
  const int closed = ::close(s->fd);
  if ((s->faults & kClose) != 0) {
    errno = EIO;
    return -1;
  }
  return closed;
}

int openFlags(const char* mode) {
  const bool plus = std::strchr(mode, '+') != nullptr;
  switch (mode[0]) {
    case 'w':
      return (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
    case 'a':
      return (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
    default:
      return plus ? O_RDWR : O_RDONLY;
  }
}

// A stream on an open handle whose reads, writes and close take the faults.
FILE* faultyStream(int fd, const char* name, const char* mode, unsigned faults) {
  auto* s = new Stream;
  s->fd = fd;
  s->faults = faults;
  s->name = name;
  const cookie_io_functions_t functions = {readStream, writeStream, seekStream, closeStream};
  s->file = ::fopencookie(s, mode, functions);
  if (s->file == nullptr) {
    ::close(fd);
    delete s;
    return nullptr;
  }
  streams().push_back(s);
  return s->file;
}

}  // namespace

extern "C" {

FILE* __wrap_fopen(const char* name, const char* mode) {
  const std::lock_guard<std::recursive_mutex> hold(shimLock());
  fileEvent("open", name);
  const unsigned faults = faultsOf(name);
  const bool writes = mode[0] != 'r' || std::strchr(mode, '+') != nullptr;
  if ((faults & kOpen) != 0 && writes) {
    errno = EACCES;
    return nullptr;
  }
  // Plain streams where no fault applies and no write needs counting.
  if (faults == 0 && !(writes && countsWrites())) {
    FILE* file = __real_fopen(name, mode);
    if (file != nullptr) opened(__real_fileno(file), name);
    return file;
  }
  const int fd = __real_open(name, openFlags(mode) | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  opened(fd, name);
  return faultyStream(fd, name, mode, faults);
}

// Files opened by handle (open, then fdopen) are named by the open and
// become a stream, and a file event, at the fdopen.
int __wrap_open(const char* name, int flags, ...) {
  const std::lock_guard<std::recursive_mutex> hold(shimLock());
  if ((faultsOf(name) & kNoMemory) != 0) throw std::bad_alloc();
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0) {
    va_list args;
    va_start(args, flags);
    mode = static_cast<mode_t>(va_arg(args, int));
    va_end(args);
  }
  const int fd = __real_open(name, flags, mode);
  if (fd >= 0) {
    handleNames()[fd] = name;
    opened(fd, name);
  }
  return fd;
}

FILE* __wrap_fdopen(int fd, const char* mode) {
  const std::lock_guard<std::recursive_mutex> hold(shimLock());
  const auto known = handleNames().find(fd);
  if (known == handleNames().end()) return __real_fdopen(fd, mode);
  const std::string name = known->second;
  handleNames().erase(known);
  fileEvent("open", name.c_str());
  const unsigned faults = faultsOf(name.c_str());
  const bool writes = mode[0] != 'r' || std::strchr(mode, '+') != nullptr;
  if ((faults & kOpen) != 0 && writes) {
    errno = EACCES;
    return nullptr;
  }
  if (faults == 0 && !(writes && countsWrites())) return __real_fdopen(fd, mode);
  return faultyStream(fd, name.c_str(), mode, faults);
}

int __wrap_fclose(FILE* file) {
  const std::lock_guard<std::recursive_mutex> hold(shimLock());
  Stream* s = streamOf(file);
  openedNames().erase(s != nullptr ? s->fd : __real_fileno(file));
  const int result = __real_fclose(file);
  if (s == nullptr) return result;
  const bool quiet = (s->faults & kQuietClose) != 0;
  std::erase(streams(), s);
  delete s;
  return quiet ? 0 : result;
}

int __wrap_fileno(FILE* file) {
  const std::lock_guard<std::recursive_mutex> hold(shimLock());
  if (Stream* s = streamOf(file)) return s->fd;
  return __real_fileno(file);
}

int __wrap_rename(const char* from, const char* to) {
  fileEvent("rename", from);
  if (((faultsOf(from) | faultsOf(to)) & kRename) != 0) {
    errno = EACCES;
    return -1;
  }
  return __real_rename(from, to);
}

int __wrap_renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
  fileEvent("rename", from);
  if (((faultsOf(from) | faultsOf(to)) & kRename) != 0) {
    errno = EACCES;
    return -1;
  }
  return __real_renameat2(fromDir, from, toDir, to, flags);
}

int __wrap_link(const char* from, const char* to) {
  fileEvent("link", from);
  if (((faultsOf(from) | faultsOf(to)) & kRename) != 0) {
    errno = EACCES;
    return -1;
  }
  return __real_link(from, to);
}

int __wrap_unlink(const char* name) {
  fileEvent("unlink", name);
  if ((faultsOf(name) & kUnlink) != 0) {
    errno = EACCES;
    return -1;
  }
  return __real_unlink(name);
}

int __wrap_truncate(const char* name, off_t size) {
  fileEvent("truncate", name);
  if ((faultsOf(name) & kTruncate) != 0) {
    errno = EIO;
    return -1;
  }
  return __real_truncate(name, size);
}

int __wrap_ftruncate(int fd, off_t size) {
  const std::lock_guard<std::recursive_mutex> hold(shimLock());
  for (Stream* s : streams()) {
    if (s->fd != fd) continue;
    fileEvent("truncate", s->name.c_str());
    if ((s->faults & kTruncate) != 0) {
      errno = EIO;
      return -1;
    }
  }
  return __real_ftruncate(fd, size);
}

int __wrap_close(int fd) {
  {
    const std::lock_guard<std::recursive_mutex> hold(shimLock());
    handleNames().erase(fd);
    openedNames().erase(fd);
  }
  return __real_close(fd);
}

// A sync is an event with the name its descriptor was opened with.
namespace {
Opened* openedAs(int fd) {
  const auto known = openedNames().find(fd);
  return known != openedNames().end() ? &known->second : nullptr;
}

int syncOne(int fd) {
  const std::lock_guard<std::recursive_mutex> hold(shimLock());
  const Opened* file = openedAs(fd);
  fileEvent("sync", file != nullptr ? file->name.c_str() : "");
  if (file != nullptr && (faultsOf(file->name.c_str()) & kSync) != 0) {
    errno = EIO;
    return -1;
  }
  return 0;
}
}  // namespace

int __wrap_fsync(int fd) {
  if (syncOne(fd) != 0) return -1;
  return __real_fsync(fd);
}

int __wrap_fdatasync(int fd) {
  if (syncOne(fd) != 0) return -1;
  return __real_fdatasync(fd);
}

int __wrap_syncfs(int fd) {
  {
    const std::lock_guard<std::recursive_mutex> hold(shimLock());
    Opened* file = openedAs(fd);
    fileEvent("syncfs", file != nullptr ? file->name.c_str() : "");
    // Each failed write-back is reported once to each descriptor that was
    // open when it happened.
    if (file != nullptr && file->lostWrites < lostWrites) {
      file->lostWrites = lostWrites;
      errno = EIO;
      return -1;
    }
  }
  return __real_syncfs(fd);
}

void __wrap_sync() {
  fileEvent("syncall", "");
  __real_sync();
}

}  // extern "C"

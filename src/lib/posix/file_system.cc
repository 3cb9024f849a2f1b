#include "lib/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

#include "lib/posix/posix_path.h"
#include "lib/wild_match.h"

namespace linktrail {

namespace {
constexpr char kNotRegular[] = "not a regular file";
}  // namespace

Result<FILE*> openFile(const char* name, const char* mode, const char* /*share*/) {
  // POSIX has no share modes; the single-instance lock keeps runs apart.
  std::string stdioMode;
  for (const char* m = mode; *m != '\0'; ++m)
    if (*m != 't') stdioMode += *m;  // text and binary are the same here
  FILE* file = std::fopen(systemPath(name).c_str(), stdioMode.c_str());
  if (file == nullptr) return Status::lastSystemError(name);
  return file;
}

Result<FILE*> createNewFile(const char* name, const char* mode) {
  const std::string path = systemPath(name);
  ::unlink(path.c_str());  // a link goes, not what it points at
  // A directory stays; the open fails on it with the reason it always gave.
  if (pathKind(name) == PathKind::kDirectory) return openFile(name, mode);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return Status::lastSystemError(name);
  FILE* file = ::fdopen(fd, std::strchr(mode, 'b') != nullptr ? "wb" : "w");
  if (file == nullptr) {
    Status failed = Status::lastSystemError(name);
    ::close(fd);
    ::unlink(path.c_str());
    return failed;
  }
  return file;
}

namespace {

Result<FILE*> openRegular(const char* name, bool followLink, bool* notRegular, long* size,
                          const char* mode) {
  *notRegular = false;
  const std::string path = systemPath(name);
  // Without O_NONBLOCK the open of a FIFO waits for a writer, for good.
  const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW);
  const int fd = ::open(path.c_str(), flags);
  if (fd < 0) {
    Status failed = Status::lastSystemError(name);
    struct stat info;
    // A link where none may be followed, or links that lead round in a loop:
    // the name stands for no file that could be read.
    if (failed.error() == ELOOP &&
        (followLink || (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)))) {
      *notRegular = true;
      return Status::failure(name, kNotRegular);
    }
    return failed;
  }
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    *notRegular = true;
    ::close(fd);
    return Status::failure(name, kNotRegular);
  }
  if (size != nullptr)
    *size = info.st_size < 0 || static_cast<unsigned long long>(info.st_size) > LONG_MAX
                ? -1
                : static_cast<long>(info.st_size);
  // F_SETFL sets the status flags alone, and of those the open set only
  // O_NONBLOCK: clearing them all makes reads block again.
  ::fcntl(fd, F_SETFL, 0);
  FILE* file = ::fdopen(fd, mode);
  if (file == nullptr) {
    Status failed = Status::lastSystemError(name);
    ::close(fd);
    return failed;
  }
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
  const std::string path = systemPath(name);
  const int fd =
      ::open(path.c_str(),
             O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) {
    Status failed = Status::lastSystemError(name);
    if (failed.error() == ELOOP) {
      *notRegular = true;
      return Status::failure(name, kNotRegular);
    }
    return failed;
  }
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<unsigned long long>(info.st_size) > LONG_MAX) {
    *notRegular = true;
    ::close(fd);
    return Status::failure(name, kNotRegular);
  }
  *size = static_cast<long>(info.st_size);
  ::fcntl(fd, F_SETFL, O_APPEND);
  FILE* file = ::fdopen(fd, "ab");
  if (file == nullptr) {
    Status failed = Status::lastSystemError(name);
    ::close(fd);
    return failed;
  }
  return file;
}

Status copyFileMode(const char* from, const char* to) {
  struct stat info;
  if (::stat(systemPath(from).c_str(), &info) != 0) return Status::lastSystemError(from);
  if (::chmod(systemPath(to).c_str(), info.st_mode & 07777) != 0)
    return Status::lastSystemError(to);
  return {};
}

PathKind pathKind(const char* name) {
  // A directory name ends in a separator, which a file does not take.
  std::string path = systemPath(name);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  struct stat info;
  if (::stat(path.c_str(), &info) != 0)
    return errno == ENOENT || errno == ENOTDIR ? PathKind::kMissing : PathKind::kOther;
  if (S_ISREG(info.st_mode)) return PathKind::kFile;
  if (S_ISDIR(info.st_mode)) return PathKind::kDirectory;
  return PathKind::kOther;
}

namespace {
// A directory is used through its entries: it must be searchable too.
bool mayAccess(const char* name, int how) {
  const std::string path = systemPath(name);
  struct stat info;
  if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) how |= X_OK;
  return ::access(path.c_str(), how) == 0;
}
}  // namespace

bool mayRead(const char* name) {
  return mayAccess(name, R_OK);
}

bool mayWrite(const char* name) {
  return mayAccess(name, W_OK);
}

std::string systemName(const char* name) {
  return systemPath(name);
}

std::string programFile(const char* argv0) {
  // Started through PATH, argv[0] is the bare name; the system knows the file.
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return argv0;
  return std::string(path, static_cast<std::size_t>(length));
}

long openFileSize(FILE* file) {
  struct stat info;
  if (::fstat(::fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) return -1;
  if (info.st_size < 0 || static_cast<unsigned long long>(info.st_size) > LONG_MAX) return -1;
  return static_cast<long>(info.st_size);
}

OpenFileState openFileState(FILE* file, const char* /*name*/) {
  OpenFileState state;
  struct stat info;
  if (::fstat(::fileno(file), &info) != 0) return state;
  if (S_ISREG(info.st_mode) && info.st_size >= 0 &&
      static_cast<unsigned long long>(info.st_size) <= LONG_MAX)
    state.size = static_cast<long>(info.st_size);
  state.writtenAgo =
      static_cast<long long>(std::time(nullptr)) - static_cast<long long>(info.st_mtime);
  return state;
}

int removeFile(const char* name) {
  if (name == nullptr) return 1;
  // unlink, not remove: a directory is no file to remove.
  const std::string path = systemPath(name);
  if (::unlink(path.c_str()) == 0) return 0;
  // A read-only file: make it writable and try once more.
  struct stat info;
  if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
    ::chmod(path.c_str(), info.st_mode | S_IWUSR);
  return ::unlink(path.c_str()) == 0 ? 0 : 1;
}

Status renameFile(const char* from, const char* to) {
  const std::string source = systemPath(from);
  const std::string target = systemPath(to);
  // link() + unlink() refuses an existing target atomically, as the DOS-family
  // systems do; where hard links are not supported, check and rename.
  if (::link(source.c_str(), target.c_str()) == 0)
    return ::unlink(source.c_str()) == 0 ? Status() : Status::lastSystemError(from);
  if (errno == EEXIST) return Status::systemError(from, EEXIST);
  struct stat info;
  if (::lstat(target.c_str(), &info) == 0) return Status::systemError(from, EEXIST);
  return std::rename(source.c_str(), target.c_str()) == 0 ? Status()
                                                          : Status::lastSystemError(from);
}

Status replaceFile(const char* from, const char* to) {
  return std::rename(systemPath(from).c_str(), systemPath(to).c_str()) == 0
             ? Status()
             : Status::lastSystemError(from);
}

Status truncateFile(const char* name, long size) {
  return ::truncate(systemPath(name).c_str(), static_cast<off_t>(size)) == 0
             ? Status()
             : Status::lastSystemError(name);
}

namespace {

// The real path of an existing name. A link keeps its own name: the full
// name of a link is not what it points to, or a removal by full name would
// remove the target.
bool realName(const std::string& absolute, std::string* result) {
  char resolved[PATH_MAX];
  struct stat info;
  const std::string::size_type leaf = absolute.find_last_of('/');
  const std::string last = absolute.substr(leaf + 1);
  const bool link =
      ::lstat(absolute.c_str(), &info) == 0 && S_ISLNK(info.st_mode) && last != "." && last != "..";
  if (!link) {
    if (::realpath(absolute.c_str(), resolved) == nullptr) return false;
    *result = resolved;
    return true;
  }
  const std::string parent = leaf == 0 ? std::string("/") : absolute.substr(0, leaf);
  if (::realpath(parent.c_str(), resolved) == nullptr) return false;
  *result = resolved;
  if (result->back() != '/') result->push_back('/');
  *result += last;
  return true;
}

// An absolute name made as the DOS-family systems make it, by its words:
// "." dropped, ".." taking one away.
std::string nameByWords(const std::string& absolute) {
  std::vector<std::string> parts;
  for (std::string::size_type start = 0; start <= absolute.size();) {
    std::string::size_type end = absolute.find('/', start);
    if (end == std::string::npos) end = absolute.size();
    const std::string part = absolute.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string joined(1, '/');
  for (const std::string& part : parts) joined.append(part).push_back('/');
  if (joined.size() > 1) joined.pop_back();
  return joined;
}

}  // namespace

bool systemFullPath(const char* path, std::string* result) {
  const std::string local = systemPath(path);
  if (local.empty()) return false;
  std::string absolute = local;
  if (local[0] != '/') {
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd) == nullptr) return false;
    absolute = std::string(cwd) + "/" + local;
  }
  // An existing name is the system's real path of it; one yet to be made (or
  // below a directory yet to be made) is made absolute by its words.
  if (realName(absolute, result)) return true;
  *result = nameByWords(absolute);
  return true;
}

std::vector<std::string> findFiles(const char* directory, const char* pattern) {
  std::vector<std::string> names;
  const std::string dir = *directory != '\0' ? systemPath(directory) : std::string("./");
  DIR* handle = ::opendir(dir.c_str());
  if (handle == nullptr) return names;
  while (const dirent* entry = ::readdir(handle)) {
    // Dot-files are the hidden files of this system.
    if (entry->d_name[0] == '.') continue;
    if (wildMatch(pattern, entry->d_name, 0) == 0) continue;
    // The entry's type saves a stat per file where the file system gives
    // it; a link is followed, as stat does.
    if (entry->d_type != DT_REG) {
      if (entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK) continue;
      struct stat info;
      const std::string path = dir + (dir.back() == '/' ? "" : "/") + entry->d_name;
      if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    }
    names.emplace_back(entry->d_name);
  }
  ::closedir(handle);
  return names;
}

std::string otherOwnerOf(const char* name) {
  struct stat info;
  if (::lstat(name, &info) != 0 || info.st_uid == ::geteuid()) return {};
  struct passwd entry {};
  struct passwd* found = nullptr;
  char buffer[4096];
  if (::getpwuid_r(info.st_uid, &entry, buffer, sizeof buffer, &found) != 0 || found == nullptr)
    return std::to_string(info.st_uid);  // a user the system has no name for
  return found->pw_name;
}

namespace {
// The directory of a batch as the system names it: "." for the current one,
// no separator at the end.
std::string directoryPath(const std::string& directory) {
  std::string path = directory.empty() ? std::string(".") : systemPath(directory.c_str());
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}
}  // namespace

CommitBatch::CommitBatch(std::string directory) : directory_(std::move(directory)) {
  // Opened before anything is written, so that syncfs answers for every
  // write-back of the batch's files that fails from here on (Linux reports
  // those since 5.8).
  handle_ = ::open(directoryPath(directory_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (handle_ < 0) opened_ = Status::lastSystemError(directory_);
}

CommitBatch::~CommitBatch() {
  if (handle_ >= 0) ::close(handle_);
}

Status CommitBatch::written(FILE* file, const std::string& name) {
  // The data goes down with the batch's one syncfs: measured, it costs what
  // a single fdatasync does, however many files there are.
  if (std::fflush(file) != 0 || std::ferror(file) != 0) return Status::lastSystemError(name);
  any_ = true;
  return {};
}

Status CommitBatch::syncData() {
  if (!any_) return {};
  if (handle_ < 0) return opened_;
  return ::syncfs(handle_) == 0 ? Status() : Status::lastSystemError(directory_);
}

Status CommitBatch::syncNames() {
  if (!any_) return {};
  if (handle_ < 0) return opened_;
  // A rename is an entry of the directory: only the directory's own fsync
  // puts it on the disk. A file system that cannot sync a directory (EINVAL)
  // commits its entries without being asked.
  if (::fsync(handle_) != 0 && errno != EINVAL) return Status::lastSystemError(directory_);
  return {};
}

}  // namespace linktrail

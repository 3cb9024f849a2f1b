// Directory search of the emulated system. A search reads its directory at
// once; DosFindNext hands out one entry per call.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "host.h"
#include "os2api.h"

namespace {

// The matches of one search, copied when it starts, so later changes to the directory do not show.
// next indexes the entry DosFindNext gives out next.
struct Search {
  std::vector<FILEFINDBUF3> entries;
  std::size_t next = 0;
};

// Guards both the map and nextHandle. DosFindFirst takes it only after reading the directory, so a
// slow listing does not hold up other searches.
std::mutex searchesLock;
std::map<HDIR, Search> searches;
// Starts at 2 because 1 is HDIR_SYSTEM.
HDIR nextHandle = 2;

// Walks both strings together and recurses at a star, trying each tail of the name. "A*C" on
// "abc": A takes "a", the star tries "bc", which fails, then "c", which matches.
bool glob(const char* pattern, const char* name) {
  for (; *pattern != '\0'; ++pattern, ++name) {
    if (*pattern == '*') {
      for (const char* rest = name;; ++rest) {
        if (glob(pattern + 1, rest)) return true;
        // Tested after the recursive try, so that a star can also match nothing: "A*" takes "a".
        if (*rest == '\0') return false;
      }
    }
    if (*name == '\0') return false;
    if (*pattern != '?' && std::toupper(static_cast<unsigned char>(*pattern)) !=
                               std::toupper(static_cast<unsigned char>(*name)))
      return false;
  }
  return *name == '\0';
}

// Names are matched as OS/2 does: case ignored, and "NAME.*" also takes a
// name without extension (so "*.*" takes every name).
bool specMatches(const std::string& pattern, const char* name) {
  if (glob(pattern.c_str(), name)) return true;
  const std::size_t n = pattern.size();
  // "MAKE.*" is cut to "MAKE" here and so takes "make"; a name with a dot had its only chance in
  // the first glob.
  if (n >= 2 && pattern.compare(n - 2, 2, ".*") == 0 && std::strchr(name, '.') == nullptr)
    return glob(pattern.substr(0, n - 2).c_str(), name);
  return false;
}

// All three stamps come from the modification time. The name must be shorter than CCHMAXPATHCOMP,
// which DosFindFirst checks, so that it fits achName with its terminator and its length fits
// cchName.
FILEFINDBUF3 entryOf(const char* name, const std::string& path, const struct stat& info) {
  FILEFINDBUF3 entry{};
  entry.fdateCreation = entry.fdateLastAccess = entry.fdateLastWrite = os2api::dosDate(info);
  entry.ftimeCreation = entry.ftimeLastAccess = entry.ftimeLastWrite = os2api::dosTime(info);
  entry.cbFile = static_cast<ULONG>(info.st_size);
  // st_blocks counts units of 512 bytes whatever the block size of the file system: 8 blocks give
  // 4096.
  entry.cbFileAlloc = static_cast<ULONG>(info.st_blocks * 512);
  entry.attrFile = os2api::attributesOf(path, info);
  const std::size_t length = std::strlen(name);
  entry.cchName = static_cast<UCHAR>(length);
  std::memcpy(entry.achName, name, length + 1);
  return entry;
}

// A directory closed to this user is denied, as on a share; one that may
// be listed but not searched (a state OS/2 has not) is closed as well.
APIRET openDirectory(const std::string& directory, DIR** dir) {
  *dir = ::opendir(directory.c_str());
  if (*dir == nullptr) return errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND;
  // Without search permission stat would fail for the entries, and the search would report no
  // files instead of a denial. AT_EACCESS tests the effective user, as opendir does.
  if (::faccessat(AT_FDCWD, directory.c_str(), X_OK, AT_EACCESS) != 0 && errno == EACCES) {
    ::closedir(*dir);
    *dir = nullptr;
    return ERROR_ACCESS_DENIED;
  }
  return NO_ERROR;
}

}  // namespace

APIRET DosFindFirst(PCSZ pszFileSpec, PHDIR phdir, ULONG flAttribute, PVOID pfindbuf, ULONG cbBuf,
                    PULONG pcFileNames, ULONG ulInfoLevel) {
  if (pszFileSpec == nullptr || phdir == nullptr || pfindbuf == nullptr || pcFileNames == nullptr)
    return ERROR_INVALID_PARAMETER;
  if (ulInfoLevel != FIL_STANDARD) return ERROR_INVALID_LEVEL;
  if (cbBuf < sizeof(FILEFINDBUF3)) return ERROR_BUFFER_OVERFLOW;
  const std::string spec = os2api::hostPath(pszFileSpec);
  const std::string::size_type slash = spec.find_last_of('/');
  const std::string directory = slash == std::string::npos ? "." : spec.substr(0, slash + 1);
  const std::string pattern = slash == std::string::npos ? spec : spec.substr(slash + 1);

  Search search;
  DIR* dir = nullptr;
  if (const APIRET opened = openDirectory(directory, &dir); opened != NO_ERROR) return opened;
  // Attributes that exclude an entry unless asked for. With flAttribute 0x10 this is 0x16 & ~0x10
  // = 0x06: directories pass, hidden and system entries do not.
  const ULONG unwanted = (FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY) & ~flAttribute;
  while (const dirent* found = ::readdir(dir)) {
    const char* name = found->d_name;
    if (std::strlen(name) >= CCHMAXPATHCOMP) continue;
    const std::string path = directory + (directory.back() == '/' ? "" : "/") + name;
    struct stat info;
    // stat follows links, so a link counts as its target; a dangling link or a file deleted
    // meanwhile is skipped.
    if (::stat(path.c_str(), &info) != 0) continue;
    if (!S_ISDIR(info.st_mode) && !S_ISREG(info.st_mode)) continue;
    FILEFINDBUF3 entry = entryOf(name, path, info);
    if ((entry.attrFile & unwanted) != 0 || !specMatches(pattern, name)) continue;
    search.entries.push_back(entry);
  }
  ::closedir(dir);

  *pcFileNames = 0;
  // Returns before the handle is touched, so an empty result leaves *phdir and a search already
  // stored under it unchanged.
  if (search.entries.empty()) return ERROR_NO_MORE_FILES;
  std::lock_guard<std::mutex> guard(searchesLock);
  HDIR handle = *phdir;
  // HDIR_SYSTEM needs no earlier call, while other handles must be open already. Reusing a handle
  // replaces its search.
  if (handle == HDIR_CREATE)
    handle = nextHandle++;
  else if (handle != HDIR_SYSTEM && !searches.contains(handle))
    return ERROR_INVALID_HANDLE;
  std::memcpy(pfindbuf, search.entries.data(), sizeof(FILEFINDBUF3));
  // Entry 0 has just been handed out, so DosFindNext goes on with entry 1.
  search.next = 1;
  searches[handle] = std::move(search);
  *phdir = handle;
  *pcFileNames = 1;
  return NO_ERROR;
}

APIRET DosFindNext(HDIR hDir, PVOID pfindbuf, ULONG cbfindbuf, PULONG pcFilenames) {
  if (pfindbuf == nullptr || pcFilenames == nullptr) return ERROR_INVALID_PARAMETER;
  if (cbfindbuf < sizeof(FILEFINDBUF3)) return ERROR_BUFFER_OVERFLOW;
  std::lock_guard<std::mutex> guard(searchesLock);
  const auto found = searches.find(hDir);
  if (found == searches.end()) return ERROR_INVALID_HANDLE;
  Search& search = found->second;
  *pcFilenames = 0;
  // The search stays in the map after its last entry, and further calls get the same answer until
  // DosFindClose or a new DosFindFirst on the handle.
  if (search.next >= search.entries.size()) return ERROR_NO_MORE_FILES;
  std::memcpy(pfindbuf, &search.entries[search.next++], sizeof(FILEFINDBUF3));
  *pcFilenames = 1;
  return NO_ERROR;
}

APIRET DosFindClose(HDIR hDir) {
  std::lock_guard<std::mutex> guard(searchesLock);
  return searches.erase(hDir) != 0 ? NO_ERROR : ERROR_INVALID_HANDLE;
}

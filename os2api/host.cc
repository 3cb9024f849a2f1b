// Paths, time stamps and attributes of the host as the emulated system shows them.
#include "host.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

namespace os2api {

std::string systemDirectory() {
  const char* configured = std::getenv("OS2API_SYSTEM");
  // A variable set to nothing counts as unset.
  if (configured != nullptr && *configured != '\0') return configured;
  return "/tmp/os2api-" + std::to_string(::getuid());
}

std::string hostPath(const char* name) {
  // A null name becomes an empty path.
  std::string path = name != nullptr ? name : "";
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

FDATE dosDate(const struct stat& info) {
  std::tm parts{};
  ::localtime_r(&info.st_mtime, &parts);
  // tm_year counts from 1900 and the DOS year from 1980. 15 March 2024 gives 44 << 9 | 3 << 5 | 15
  // = 22639.
  const int year = parts.tm_year - 80;
  if (year < 0) return static_cast<FDATE>(1 << 5 | 1);  // 1 January 1980
  return static_cast<FDATE>(year << 9 | (parts.tm_mon + 1) << 5 | parts.tm_mday);
}

FTIME dosTime(const struct stat& info) {
  std::tm parts{};
  ::localtime_r(&info.st_mtime, &parts);
  // Seconds are kept in steps of two to fit five bits: 13:45:30 gives 13 << 11 | 45 << 5 | 15 =
  // 28079.
  return static_cast<FTIME>(parts.tm_hour << 11 | parts.tm_min << 5 | parts.tm_sec / 2);
}

ULONG attributesOf(const std::string& name, const struct stat& info) {
  ULONG attributes = S_ISDIR(info.st_mode) ? FILE_DIRECTORY : FILE_ARCHIVED;
  // The owner's write bit decides, not whether the caller may write.
  if ((info.st_mode & S_IWUSR) == 0) attributes |= FILE_READONLY;
  const std::string::size_type slash = name.find_last_of('/');
  const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  // "." and ".." are not hidden, so a search that asks for directories lists them without
  // FILE_HIDDEN.
  if (base.size() > 1 && base[0] == '.' && base != "..") attributes |= FILE_HIDDEN;
  return attributes;
}

APIRET fileError(int error) {
  switch (error) {
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    case EXDEV:
      return ERROR_NOT_SAME_DEVICE;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    // Covers EACCES and whatever has no code of its own above.
    default:
      return ERROR_ACCESS_DENIED;
  }
}

}  // namespace os2api

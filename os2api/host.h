// The host side of the emulated OS/2 system: where it keeps its semaphores
// and profiles, and how its names ("\" separators) become POSIX paths.
#pragma once

#include <sys/stat.h>

#include <string>

#include "os2api.h"

namespace os2api {

// OS2API_SYSTEM, else a directory of this user under /tmp.
std::string systemDirectory();

// "\" and "/" both separate; the host sees "/".
std::string hostPath(const char* name);

// The packed DOS words of a host time stamp.
FDATE dosDate(const struct stat& info);
FTIME dosTime(const struct stat& info);

// The attribute bits of a host file: dot-files are hidden, files without a
// write bit read-only.
ULONG attributesOf(const std::string& name, const struct stat& info);

// An error code of the host for a file operation.
APIRET fileError(int error);

}  // namespace os2api

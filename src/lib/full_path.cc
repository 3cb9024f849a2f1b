// DosStr::fullPath asks the system for the absolute form of a path, a
// platform service, so it is built into every platform library, not into
// the portable one.
#include <new>
#include <string>

#include "lib/file_system.h"
#include "lib/ox_except.h"
#include "lib/str.h"

namespace linktrail {

DosStr& DosStr::fullPath() {
  if (empty()) return *this;
  try {
    std::string absolute;
    if (systemFullPath(text_, &absolute)) *this = absolute.c_str();
  } catch (const std::bad_alloc&) {
    *this = nullptr;  // out of memory: the path is left empty
  } catch (const oxExcStr&) {
    *this = nullptr;
  }
  return *this;
}

}  // namespace linktrail

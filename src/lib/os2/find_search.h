// One directory search of OS/2 (DosFindFirst and its family), owned so that
// the search ends on every way out of the block that started it.
#pragma once

#include <os2api.h>

namespace linktrail {

class FindSearch {
 public:
  // attributes: the ones an entry may have (FILE_HIDDEN, FILE_SYSTEM,
  // FILE_DIRECTORY); ordinary files always come.
  FindSearch(const char* spec, ULONG attributes) {
    ULONG count = 1;
    open_ = DosFindFirst(spec, &handle_, attributes, &found_, sizeof found_, &count,
                         FIL_STANDARD) == NO_ERROR &&
            count == 1;
    pending_ = open_;
  }
  FindSearch(const FindSearch&) = delete;
  FindSearch& operator=(const FindSearch&) = delete;
  ~FindSearch() {
    if (open_) DosFindClose(handle_);
  }

  // The next entry, or null when the search is done (or found nothing).
  const FILEFINDBUF3* next() {
    if (!open_) return nullptr;
    if (pending_) {
      pending_ = false;
      return &found_;
    }
    ULONG count = 1;
    if (DosFindNext(handle_, &found_, sizeof found_, &count) != NO_ERROR || count != 1)
      return nullptr;
    return &found_;
  }

 private:
  HDIR handle_ = HDIR_CREATE;
  FILEFINDBUF3 found_{};
  bool open_ = false;
  bool pending_ = false;
};

}  // namespace linktrail

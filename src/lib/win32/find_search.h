// One directory search of Win32 (FindFirstFileA and its family), owned so
// that the search ends on every way out of the block that started it.
#pragma once

#include <windows.h>

namespace linktrail {

class FindSearch {
 public:
  explicit FindSearch(const char* spec) : handle_(::FindFirstFileA(spec, &data_)) {}
  FindSearch(const FindSearch&) = delete;
  FindSearch& operator=(const FindSearch&) = delete;
  ~FindSearch() {
    if (handle_ != INVALID_HANDLE_VALUE) ::FindClose(handle_);
  }

  // The next entry, or null when the search is done (or found nothing).
  const WIN32_FIND_DATAA* next() {
    if (handle_ == INVALID_HANDLE_VALUE) return nullptr;
    if (pending_) {
      pending_ = false;
      return &data_;
    }
    return ::FindNextFileA(handle_, &data_) != FALSE ? &data_ : nullptr;
  }

 private:
  WIN32_FIND_DATAA data_{};
  HANDLE handle_;
  bool pending_ = true;
};

}  // namespace linktrail

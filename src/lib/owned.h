// Owning pointers of the support library: an open file stream and a heap
// character buffer, each released on every way out of the block that owns it.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <new>

#include "lib/file_system.h"
#include "lib/ox_class.h"

namespace linktrail {

template <typename T>
class autoPtr;

// An open stdio stream, or none when the open failed (test before use).
template <>
class autoPtr<FILE> : public oxClass {
 public:
  autoPtr() = default;
  autoPtr(const char* name, const char* mode, const char* share = nullptr)
      : file_(openFile(name, mode, share)) {}
  // Takes over a stream opened otherwise (createNewFile, openRegularFile).
  explicit autoPtr(FILE* file) : file_(file) {}
  autoPtr(const autoPtr&) = delete;
  autoPtr& operator=(const autoPtr&) = delete;
  autoPtr(autoPtr&& other) noexcept : file_(other.file_) { other.file_ = nullptr; }
  autoPtr& operator=(autoPtr&& other) noexcept {
    if (this != &other) {
      close();
      file_ = other.file_;
      other.file_ = nullptr;
    }
    return *this;
  }
  ~autoPtr() { close(); }

  FILE* get() const { return file_; }
  explicit operator bool() const { return file_ != nullptr; }

  // Closes now; the result of fclose (0 when every buffered byte was written).
  int close() {
    if (file_ == nullptr) return 0;
    int result = std::fclose(file_);
    file_ = nullptr;
    return result;
  }

  // Closes a stream that was written: 0 only when every byte reached the
  // system. The flush and the error state are checked before the close, as
  // one C runtime's fclose reports success after a flush that failed. errno
  // holds the reason otherwise.
  int closeWritten() {
    if (file_ == nullptr) return 0;
    bool failed = false;
    int error = 0;
    if (std::fflush(file_) != 0 || std::ferror(file_) != 0) {
      failed = true;
      error = errno;  // from the flush, or from the write that set the error state
    }
    if (std::fclose(file_) != 0 && !failed) {
      failed = true;
      error = errno;
    }
    file_ = nullptr;
    if (!failed) return 0;
    errno = error != 0 ? error : EIO;
    return EOF;
  }

 private:
  FILE* file_ = nullptr;
};

// A heap buffer of chars; empty when the allocation failed.
template <>
class autoPtr<char> : public oxClass {
 public:
  autoPtr() = default;
  explicit autoPtr(std::size_t size)
      : data_(new (std::nothrow) char[size]), size_(data_ ? size : 0) {}

  char* get() const { return data_.get(); }
  std::size_t size() const { return size_; }
  explicit operator bool() const { return data_ != nullptr; }

 private:
  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
};

}  // namespace linktrail

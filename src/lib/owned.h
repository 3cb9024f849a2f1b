// Owning pointers of the support library: an open file stream and a heap
// character buffer, each released on every way out of the block that owns it.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "lib/file_system.h"
#include "lib/ox_class.h"
#include "lib/status.h"

namespace linktrail {

template <typename T>
class autoPtr;

// An open stdio stream, or none when the open failed (test before use;
// status() says why).
template <>
class autoPtr<FILE> : public oxClass {
 public:
  autoPtr() = default;
  autoPtr(const char* name, const char* mode, const char* share = nullptr)
      : autoPtr(openFile(name, mode, share)) {}
  // Takes over a stream opened otherwise (createNewFile, openRegularFile),
  // or the reason it could not be.
  explicit autoPtr(Result<FILE*> opened) : file_(opened.value()), status_(opened.status()) {}
  autoPtr(const autoPtr&) = delete;
  autoPtr& operator=(const autoPtr&) = delete;
  autoPtr(autoPtr&& other) noexcept
      : file_(std::exchange(other.file_, nullptr)), status_(std::move(other.status_)) {}
  autoPtr& operator=(autoPtr&& other) noexcept {
    if (this != &other) {
      close();
      file_ = std::exchange(other.file_, nullptr);
      status_ = std::move(other.status_);
    }
    return *this;
  }
  ~autoPtr() { close(); }

  FILE* get() const { return file_; }
  explicit operator bool() const { return file_ != nullptr; }
  // Why the open failed; ok when it did not.
  const Status& status() const { return status_; }

  // Closes now; the result of fclose (0 when every buffered byte was written).
  int close() {
    if (file_ == nullptr) return 0;
    int result = std::fclose(file_);
    file_ = nullptr;
    return result;
  }

  // Closes a stream written to the file `name`: ok only when every byte
  // reached the system. The flush and the error state are checked before the
  // close, as one C runtime's fclose reports success after a flush that
  // failed.
  Status closeWritten(const std::string& name) {
    if (file_ == nullptr) return {};
    Status closed;
    // The reason from the flush, or from the write that set the error state.
    if (std::fflush(file_) != 0 || std::ferror(file_) != 0) closed = Status::lastSystemError(name);
    if (std::fclose(file_) != 0 && closed.ok()) closed = Status::lastSystemError(name);
    file_ = nullptr;
    return closed;
  }

 private:
  FILE* file_ = nullptr;
  Status status_;  // of the open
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

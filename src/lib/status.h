// The one way the program reports a failed file or system operation: a
// function that can fail returns a Status (or a Result<T>, the value or the
// failure), which is ok or names the file and the reason, the system's errno
// value or a text of the program's own. errno is read right after the call
// that set it and goes into the Status there; it is never handed to a caller,
// set back, nor read after other calls. A Status is not to be dropped: the
// caller reports it, passes it on, or says why it may be ignored. Exceptions
// are left to the string classes (oxExcept) and the configuration reader
// (TextFailure); the semaphores answer their fixed numbers as the enums of
// mutex_sem.h.
#pragma once

#include <memory>
#include <string>
#include <utility>

namespace linktrail {

class [[nodiscard]] Status {
 public:
  Status() = default;  // success

  // A failure the system reported with the errno value `error` (0, which no
  // failure has, stands as EIO).
  static Status systemError(std::string file, int error);
  // The failure the C library reported just now, by errno.
  static Status lastSystemError(std::string file);
  // A failure the system did not report itself, such as a file that is not
  // an ordinary one.
  static Status failure(std::string file, std::string reason);

  bool ok() const { return failure_ == nullptr; }
  // The file the failure is about; empty when ok.
  const std::string& file() const;
  // The errno value; 0 when ok or the reason is the program's own.
  int error() const { return ok() ? 0 : failure_->error; }
  // The reason as the messages show it (strerror's text of the errno value);
  // empty when ok.
  std::string reason() const;

 private:
  struct Failure {
    std::string file;
    int error = 0;
    std::string reason;  // for error 0
  };
  explicit Status(Failure failure)
      : failure_(std::make_shared<const Failure>(std::move(failure))) {}

  std::shared_ptr<const Failure> failure_;  // null: ok; copies share the immutable failure
};

// The value of an operation that can fail, or its failure.
template <typename T>
class [[nodiscard]] Result {
 public:
  // Implicit, so that a function returns its value or its failure as it is.
  Result(T value) : value_(std::move(value)) {}
  Result(Status failure) : status_(std::move(failure)) {}  // not ok

  bool ok() const { return status_.ok(); }
  // The value; T's default when the operation failed.
  T& value() { return value_; }
  const T& value() const { return value_; }
  const Status& status() const { return status_; }

 private:
  T value_{};
  Status status_;
};

}  // namespace linktrail

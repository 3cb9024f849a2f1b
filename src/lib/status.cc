/*
 * Builds failed Status values and reads them back: a nonzero error selects strerror's text, while
 * error 0 marks a reason worded by the program.
 */
#include "lib/status.h"

#include <cerrno>
#include <cstring>

namespace linktrail {

Status Status::systemError(std::string file, int error) {
  return Status(Failure{std::move(file), error != 0 ? error : EIO, {}});
}

Status Status::lastSystemError(std::string file) {
  return systemError(std::move(file), errno);
}

Status Status::failure(std::string file, std::string reason) {
  return Status(Failure{std::move(file), 0, std::move(reason)});
}

const std::string& Status::file() const {
  // Returned by reference, so the ok case needs a string that outlives the call.
  static const std::string kNone;
  return ok() ? kNone : failure_->file;
}

std::string Status::reason() const {
  if (ok()) return {};
  return failure_->error != 0 ? std::string(std::strerror(failure_->error)) : failure_->reason;
}

}  // namespace linktrail

/*
 * Writes a file under a temporary name and moves it over the target once complete. finish() must
 * succeed before commit(); made_ marks the temporary file as this object's to remove, which
 * discard() does after a failure or on destruction.
 */
#include "lib/new_file.h"

#include <utility>

namespace linktrail {

NewFile::NewFile(std::string target, std::string temp, const char* mode)
    : target_(std::move(target)),
      temp_(std::move(temp)),
      file_(createNewFile(temp_.c_str(), mode)),
      made_(static_cast<bool>(file_)) {}

// The source gives up made_, so its destructor leaves the temporary file alone.
NewFile::NewFile(NewFile&& other) noexcept
    : target_(std::move(other.target_)),
      temp_(std::move(other.temp_)),
      file_(std::move(other.file_)),
      made_(std::exchange(other.made_, false)) {}

NewFile& NewFile::operator=(NewFile&& other) noexcept {
  if (this != &other) {
    discard();
    target_ = std::move(other.target_);
    temp_ = std::move(other.temp_);
    file_ = std::move(other.file_);
    made_ = std::exchange(other.made_, false);
  }
  return *this;
}

NewFile::~NewFile() {
  discard();
}

Status NewFile::finish(CommitBatch& batch) {
  if (!file_) return file_.status();
  Status done = batch.written(file_.get(), temp_);
  // Closes even when written() failed; the first failure is the one returned.
  if (Status closed = file_.closeWritten(temp_); done.ok()) done = std::move(closed);
  if (!done.ok()) discard();
  return done;
}

Status NewFile::commit() {
  Status moved = replaceFile(temp_.c_str(), target_.c_str());
  if (moved.ok())
    made_ = false;
  else
    discard();
  return moved;
}

void NewFile::discard() {
  file_.close();
  if (made_) removeFile(temp_.c_str());
  made_ = false;
}

}  // namespace linktrail

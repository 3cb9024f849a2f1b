// A file written whole beside the one it replaces and put in that one's
// place only once it is complete and its data is on the disk, as one file of
// a CommitBatch (file_system.h): until then the old file stays as it was, and
// a kill or a full disk at any moment costs nothing but the new file. The
// temporary name is made exclusively in the target's directory, never
// through a file or link left under it (createNewFile).
#pragma once

#include <cstdio>
#include <string>

#include "lib/file_system.h"
#include "lib/owned.h"
#include "lib/status.h"

namespace linktrail {

class NewFile {
 public:
  // Creates `temp` (in the directory of `target`) to write; mode is "w" or
  // "wb". Test before use: status() says why it could not be made.
  NewFile(std::string target, std::string temp, const char* mode);
  NewFile(NewFile&& other) noexcept;
  NewFile& operator=(NewFile&& other) noexcept;
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;
  // A temporary neither committed nor given up goes.
  ~NewFile();

  explicit operator bool() const { return static_cast<bool>(file_); }
  const Status& status() const { return file_.status(); }
  FILE* get() const { return file_.get(); }
  const std::string& target() const { return target_; }
  const std::string& temp() const { return temp_; }

  // Every byte written: the stream handed to `batch` and closed. The failure
  // names the temporary, which is removed then.
  Status finish(CommitBatch& batch);
  // After the batch's syncData: the finished file takes the target's place.
  // The failure names the temporary, which is removed then.
  Status commit();
  // Removes the temporary; the target stays as it was.
  void discard();

 private:
  std::string target_;
  std::string temp_;
  autoPtr<FILE> file_;
  bool made_ = false;  // the temporary exists and is ours to remove
};

}  // namespace linktrail

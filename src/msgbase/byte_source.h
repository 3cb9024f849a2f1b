// The bytes of one file of a message base, read at offsets: a file opened
// read-only (FileSource), or bytes in memory for the tests and the fuzz
// targets. The readers see nothing else of the file, so they cannot write to
// it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "lib/owned.h"

namespace linktrail {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // The size the file had when it was opened; bytes appended since are not
  // read, so a reader never sees a message its writer has not finished.
  virtual uint64_t size() const = 0;
  // n bytes at `offset` (inside size()) into `into`; false when they could not
  // all be read.
  virtual bool readAt(uint64_t offset, std::size_t n, unsigned char* into) = 0;
};

class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
  uint64_t size() const override { return bytes_.size(); }
  bool readAt(uint64_t offset, std::size_t n, unsigned char* into) override;

 private:
  std::string_view bytes_;
};

// A file of a base, opened read-only and only when it is an ordinary file
// (a link is not followed, a pipe never waited on).
class FileSource : public ByteSource {
 public:
  // Opens `name`; ok() tells whether it opened, reason() why not.
  explicit FileSource(const std::string& name);
  bool ok() const { return failure_.empty(); }
  bool missing() const { return missing_; }
  const std::string& reason() const { return failure_; }
  uint64_t size() const override { return size_; }
  bool readAt(uint64_t offset, std::size_t n, unsigned char* into) override;

 private:
  autoPtr<FILE> file_;
  uint64_t size_ = 0;
  uint64_t position_ = 0;
  bool missing_ = false;
  std::string failure_;
};

}  // namespace linktrail

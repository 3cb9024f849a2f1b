/*
 * Serves reads at an offset from memory or from an open file, each refused whole when it would
 * pass the size taken at the start. The file source also tracks the stream's position, so that
 * reads that follow on need no seek.
 */
#include "msgbase/byte_source.h"

#include <cerrno>
#include <climits>
#include <cstring>

#include "lib/file_system.h"

namespace linktrail {

bool MemorySource::readAt(uint64_t offset, std::size_t n, unsigned char* into) {
  // Subtracting after the offset test cannot wrap, as offset + n could.
  if (offset > bytes_.size() || n > bytes_.size() - offset) return false;
  if (n > 0) std::memcpy(into, bytes_.data() + offset, n);
  return true;
}

FileSource::FileSource(const std::string& name) {
  bool notRegular = false;
  long size = -1;
  file_ = autoPtr<FILE>(openRegularFile(name.c_str(), false, &notRegular, &size));
  if (!file_) {
    missing_ = file_.status().error() == ENOENT;
    failure_ = notRegular ? "not a regular file" : file_.status().reason();
    return;
  }
  if (size < 0) {
    failure_ = "its size cannot be measured";
    return;
  }
  size_ = static_cast<uint64_t>(size);
}

bool FileSource::readAt(uint64_t offset, std::size_t n, unsigned char* into) {
  if (!ok() || offset > size_ || n > size_ - offset) return false;
  // The size came as a long, so every offset inside it is one.
  if (offset != position_ && std::fseek(file_.get(), static_cast<long>(offset), SEEK_SET) != 0)
    return false;
  const std::size_t got = n > 0 ? std::fread(into, 1, n, file_.get()) : 0;
  // After 100 bytes read at 0 this is 100, so a read at 100 skips the seek.
  position_ = offset + got;
  return got == n;
}

}  // namespace linktrail

#include "base/area.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <utility>

#include "base/base_file.h"
#include "base/file_names.h"
#include "lib/file_system.h"
#include "lib/owned.h"

namespace linktrail {

void Area::loadBase(const std::string& dataDir) {
  records.clear();
  hopIndex.clear();
  loaded = true;
  readStatus = Status();
  const std::string name = baseFileName(dataDir, tag);
  // A link is not followed: the bytes of whatever file it names would be
  // copied into a base anyone may read.
  bool notRegular = false;
  autoPtr<FILE> file(openRegularFile(name.c_str(), false, &notRegular));
  if (!file) {
    // Only a base not written yet is empty.
    if (notRegular || file.status().error() != ENOENT) readStatus = file.status();
    return;
  }
  const long size = openFileSize(file.get());
  if (size < 0) {
    readStatus = Status::failure(name, "not a regular file");
    return;
  }
  if (size < static_cast<long>(kRecordSize)) return;
  // The size the system reports is not trusted with the allocation: where
  // the system cannot tell a directory from a file, it can be huge. A base up to 1 MiB is read
  // in one piece, a larger one in pieces of that size while data comes; only
  // what the reads delivered counts, as the file may have shrunk meanwhile.
  constexpr std::size_t kPiece = (std::size_t{1} << 20) / kRecordSize * kRecordSize;
  const std::size_t wanted = static_cast<std::size_t>(size) / kRecordSize * kRecordSize;
  std::vector<unsigned char> image;
  std::size_t got = 0;
  while (got < wanted) {
    const std::size_t piece = std::min(wanted - got, kPiece);
    image.resize(got + piece);
    const std::size_t read = std::fread(image.data() + got, 1, piece, file.get());
    got += read;
    if (read < piece) break;
  }
  if (std::ferror(file.get()) != 0) {
    readStatus = Status::lastSystemError(name);
    return;
  }
  records = decodeBase(image.data(), got);
}

Status Area::saveBase(const std::string& dataDir) {
  // The new base is written beside the old one and then takes its place, so
  // a crash or a full disk during the write never costs the old routes.
  if (!readStatus.ok()) return readStatus;  // the routes in the file are not ours to drop
  const std::string name = baseFileName(dataDir, tag);
  const std::string temp = baseTempFileName(name);
  const std::vector<unsigned char> image = encodeBase(records);
  autoPtr<FILE> file(createNewFile(temp.c_str(), "wb"));
  if (!file) return file.status();
  // An empty base is a zero-length file: nothing to write.
  Status written;
  if (!image.empty() && std::fwrite(image.data(), 1, image.size(), file.get()) != image.size())
    written = Status::lastSystemError(temp);
  // Only a whole file takes the old one's place.
  if (Status closed = file.closeWritten(temp); written.ok()) written = std::move(closed);
  if (written.ok()) written = replaceFile(temp.c_str(), name.c_str());
  if (!written.ok()) {
    removeFile(temp.c_str());
    return written;
  }
  changed = false;
  return {};
}

Status Area::purgeOld(const std::string& dataDir, uint32_t runDay) {
  if (!loaded) loadBase(dataDir);
  if (records.empty()) return {};
  // Unsigned arithmetic on purpose: a lastSeen after today wraps to a huge
  // age and is dropped, a negative keepDays becomes huge and keeps all.
  const uint32_t keep = static_cast<uint32_t>(keepDays);
  std::erase_if(records, [&](const link& r) { return runDay - r.lastSeen > keep; });
  return saveBase(dataDir);
}

}  // namespace linktrail

#include "base/area.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <utility>

#include "base/base_file.h"
#include "base/file_names.h"
#include "lib/file_system.h"
#include "lib/new_file.h"
#include "lib/owned.h"

namespace linktrail {

void Area::loadBase(const std::string& dataDir) {
  records.clear();
  hopIndex.clear();
  loaded = true;
  asStored = false;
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
  asStored = got == static_cast<std::size_t>(size);
}

Status Area::saveBase(const std::string& dataDir) {
  Status failure;
  const Status names =
      saveBases(dataDir, {this}, [&](const Area&, const Status& why) { failure = why; });
  return failure.ok() ? names : failure;
}

void Area::release() {
  // An empty area holds nothing, and keeping it loaded spares the next pass
  // a look for a base that is not there.
  if (!loaded || changed || !readStatus.ok() || records.empty()) return;
  std::vector<link>().swap(records);
  hopIndex.clear();
  loaded = false;
  asStored = false;
}

void Area::dropOld(uint32_t runDay) {
  // Unsigned arithmetic on purpose: a lastSeen after today wraps to a huge
  // age and is dropped, a negative keepDays becomes huge and keeps all.
  const uint32_t keep = static_cast<uint32_t>(keepDays);
  std::erase_if(records, [&](const link& r) { return runDay - r.lastSeen > keep; });
}

Status Area::purgeOld(const std::string& dataDir, uint32_t runDay) {
  if (!loaded) loadBase(dataDir);
  if (records.empty()) return {};
  dropOld(runDay);
  return saveBase(dataDir);
}

Status saveBases(const std::string& dataDir, const std::vector<Area*>& areas,
                 const std::function<void(const Area&, const Status&)>& failed,
                 const std::function<void(const Area&)>& writing) {
  // Each new base is written beside its old one and takes its place only
  // once it is whole and on the disk, so that neither a crash, a full disk
  // nor a power loss during the save costs the old routes. The data of all
  // of them goes down at once (CommitBatch), then the renames.
  CommitBatch batch(dataDir);
  struct Written {
    Area* area;
    NewFile file;
  };
  std::vector<Written> written;
  for (Area* area : areas) {
    if (writing) writing(*area);
    // The routes in a file that could not be read are not ours to drop.
    if (!area->readStatus.ok()) {
      failed(*area, area->readStatus);
      continue;
    }
    const std::string name = baseFileName(dataDir, area->tag);
    NewFile file(name, baseTempFileName(name), "wb");
    if (!file) {
      failed(*area, file.status());
      continue;
    }
    const std::vector<unsigned char> image = encodeBase(area->records);
    // An empty base is a zero-length file: nothing to write.
    Status done;
    if (!image.empty() && std::fwrite(image.data(), 1, image.size(), file.get()) != image.size())
      done = Status::lastSystemError(file.temp());
    if (done.ok()) done = file.finish(batch);
    if (!done.ok()) {
      failed(*area, done);
      continue;
    }
    written.push_back({area, std::move(file)});
  }
  // Data that may not be on the disk never takes a base's name: every new
  // base goes again, and the old ones stay.
  if (const Status synced = batch.syncData(); !synced.ok()) {
    for (Written& w : written) {
      w.file.discard();
      failed(*w.area, synced);
    }
    return {};
  }
  for (Written& w : written) {
    if (const Status moved = w.file.commit(); !moved.ok()) {
      failed(*w.area, moved);
      continue;
    }
    w.area->changed = false;
    w.area->asStored = true;
  }
  return batch.syncNames();
}

}  // namespace linktrail

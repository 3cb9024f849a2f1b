#include "msgbase/msg_reader.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "lib/dir_walk.h"
#include "msgbase/byte_source.h"
#include "msgbase/msg_format.h"

namespace linktrail {

namespace {

// A stored message larger than this is no message: the largest real ones
// are a few hundred kilobytes.
constexpr uint64_t kMaxMessage = 16u << 20;

struct Found {
  std::string path;
  uint32_t stamp;
};

// The files the directory walk found (it calls back without a context); the
// pass runs on one thread.
std::vector<Found> foundFiles;

void noteFile(const char* path, const DirEntry& entry, int32_t /*user*/) {
  foundFiles.push_back({path, uint32_t{entry.date} << 16 | entry.time});
}

}  // namespace

namespace {

enum class FileRead { kRead, kDamaged, kLater };

// One file's text, or why there is none: damaged (*problem says how), or to
// be read later (*problem set when it could not be read at all).
FileRead readFile(const std::string& path, std::vector<unsigned char>* bytes, std::string* text,
                  std::string* problem) {
  FileSource source(path);
  if (!source.ok()) {
    if (!source.missing()) *problem = source.reason();  // else removed since the listing
    return FileRead::kLater;
  }
  if (source.size() > kMaxMessage) {
    *problem = "larger than 16 MiB";
    return FileRead::kDamaged;
  }
  bytes->resize(static_cast<std::size_t>(source.size()));
  if (!source.readAt(0, bytes->size(), bytes->data())) {
    *problem = "cannot be read";
    return FileRead::kLater;
  }
  switch (msgText(bytes->data(), bytes->size(), text)) {
    case MsgText::kRead:
      return FileRead::kRead;
    case MsgText::kShort:
      *problem = "shorter than a message header";
      return FileRead::kDamaged;
    case MsgText::kUnended:
      break;
  }
  return FileRead::kLater;
}

}  // namespace

MsgScan readMsgDirectory(const std::string& directory, uint32_t from, const MsgVisit& visit) {
  foundFiles.clear();
  walkDir("*.msg", directory.c_str(), noteFile, 0, kThisDirectoryOnly, kFilesOnly);
  std::vector<Found> found = std::move(foundFiles);
  foundFiles.clear();
  // In the order they were written, so that a run cut short has read the
  // oldest ones.
  std::stable_sort(found.begin(), found.end(),
                   [](const Found& a, const Found& b) { return a.stamp < b.stamp; });
  MsgScan scan;
  scan.mark = from;
  uint32_t held = UINT32_MAX;  // the time of the oldest file left for later
  std::vector<unsigned char> bytes;
  std::string text;
  for (const Found& file : found) {
    if (file.stamp < from) continue;
    std::string problem;
    switch (readFile(file.path, &bytes, &text, &problem)) {
      case FileRead::kLater:
        held = std::min(held, file.stamp);
        if (!problem.empty() && scan.unreadable++ == 0)
          scan.firstUnreadable = file.path + ": " + problem;
        continue;
      case FileRead::kDamaged:
        scan.mark = std::max(scan.mark, file.stamp);
        if (scan.damaged++ == 0) scan.firstDamage = file.path + ": " + problem;
        continue;
      case FileRead::kRead:
        scan.mark = std::max(scan.mark, file.stamp);
        ++scan.messages;
        visit(text, dosDateDay(static_cast<uint16_t>(file.stamp >> 16)));
        break;
    }
  }
  scan.mark = std::min(scan.mark, std::max(held, from));
  return scan;
}

}  // namespace linktrail

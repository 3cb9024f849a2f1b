#include "msgbase/msgbase.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "base/file_names.h"
#include "lib/file_system.h"
#include "lib/owned.h"
#include "msgbase/base_marks.h"
#include "msgbase/byte_source.h"
#include "msgbase/jam_reader.h"
#include "msgbase/msg_reader.h"
#include "route/area_revival.h"
#include "route/auto_add.h"
#include "route/route.h"
#include "route/route_text.h"
#include "run/area_statement.h"
#include "run/msgbase_config.h"
#include "run/new_files.h"

namespace linktrail {

namespace {

constexpr uint32_t kDayOf1970 = 2440587;  // day_number.h
constexpr uint32_t kSecondsADay = 86400;
// A marks file larger than this is not ours.
constexpr long kMaxMarksSize = 16L << 20;

bool anyBases(const RunState& run) {
  return !run.MsgBase.empty() || !run.MsgBases.empty();
}

// The day a message was received, never after the run's; the run's when the
// base does not tell.
uint32_t receivedDay(uint32_t seconds, uint32_t runDay) {
  if (seconds == 0) return runDay;
  return std::min(kDayOf1970 + seconds / kSecondsADay, runDay);
}

// The marks file as the last run left it; empty when there is none.
std::string readMarksText(RunState& run) {
  const std::string name = baseMarksFileName(run.DataDir);
  FileSource file(name);
  std::string text;
  if (!file.ok()) {
    if (!file.missing())
      reportFileFailure(run, "Linktrail: cannot read %s: %s; every base is read from the start\n",
                        systemName(name.c_str()).c_str(), file.reason().c_str());
    return text;
  }
  if (file.size() > static_cast<uint64_t>(kMaxMarksSize)) return text;
  text.resize(static_cast<std::size_t>(file.size()));
  if (!file.readAt(0, text.size(), reinterpret_cast<unsigned char*>(text.data()))) text.clear();
  return text;
}

MsgBaseMark* findMark(std::vector<MsgBaseMark>& marks, const char* format,
                      const std::string& path) {
  for (MsgBaseMark& mark : marks)
    if (mark.format == format && mark.path == path) return &mark;
  return nullptr;
}

// The area of a base's echo tag; null when it cannot take routes.
Area* areaOf(RunState& run, const MsgBaseSetting& base) {
  Area* area = routeArea(run, areaKey(base.tag), base.path);
  return area != nullptr && area->readStatus.ok() ? area : nullptr;
}

// The routes of one base's messages into its area. The area is looked up at
// the first message, so that a base that cannot be read adds no area.
class StoredRoutes {
 public:
  StoredRoutes(RunState& run, const MsgBaseSetting& base) : run_(run), base_(base) {}

  // Records the route of a stored message's text, its hops seen on `day`.
  void take(const std::string& text, uint32_t day) {
    if (!looked_) {
      looked_ = true;
      area_ = areaOf(run_, base_);
      if (area_ != nullptr) own_ = ownAddress(run_, *area_);
    }
    if (area_ == nullptr) return;
    marks_.clear();
    paths_.clear();
    MessageRoute route;
    prepareRoute(text.data(), text.size(), &marks_, &paths_, &route);
    if (!route.fits) return;
    recordRouteSeen(run_.routeNumbers, *area_, own_, paths_.data() + route.pathBegin,
                    route.pathEnd - route.pathBegin, day, run_.runDay);
  }

  // A message came but its area cannot take routes: they are read again
  // next time.
  bool refused() const { return looked_ && area_ == nullptr; }
  Area* area() const { return area_; }

 private:
  RunState& run_;
  const MsgBaseSetting& base_;
  Area* area_ = nullptr;
  bool looked_ = false;
  NodeAddress own_;
  std::vector<std::size_t> marks_;
  std::string paths_;
};

// The base's new mark in place of the one it had, or beside the others.
void keepMark(RunState& run, const MsgBaseMark& mark) {
  if (MsgBaseMark* kept = findMark(run.baseMarks, mark.format.c_str(), mark.path))
    *kept = mark;
  else
    run.baseMarks.push_back(mark);
}

// Whether the three files of a JAM base are open to read; a failure is
// reported. A base whose files do not exist yet (the tosser makes them with
// the area's first message) has nothing to read.
bool jamFilesOpen(RunState& run, const std::string& shown, const FileSource& headers,
                  const FileSource& index, const FileSource& texts) {
  if (headers.missing() && index.missing()) return false;
  for (const FileSource* file : {&headers, &index, &texts}) {
    if (file->ok()) continue;
    const char* which = file == &headers ? ".jhr" : file == &index ? ".jdx" : ".jdt";
    reportFileFailure(run, "Linktrail: cannot read the message base %s: %s%s: %s\n", shown.c_str(),
                      shown.c_str(), which, file->reason().c_str());
    return false;
  }
  return true;
}

void readJamBase(RunState& run, const MsgBaseSetting& base, std::vector<MsgBaseMark>& old) {
  FileSource headers(jamFileName(base.path, ".jhr"));
  FileSource index(jamFileName(base.path, ".jdx"));
  FileSource texts(jamFileName(base.path, ".jdt"));
  const std::string shown = systemName(base.path.c_str());
  if (!jamFilesOpen(run, shown, headers, index, texts)) return;
  const MsgBaseMark* before = findMark(old, "JAM", base.path);
  const JamMark from = before != nullptr ? JamMark{before->count, before->identity} : JamMark{};

  StoredRoutes routes(run, base);
  const JamScan scan =
      readJam({&headers, &index, &texts}, from, [&](const std::string& text, uint32_t received) {
        routes.take(text, receivedDay(received, run.runDay));
      });
  if (scan.damaged > 0)
    reportError(run, "Linktrail: message base %s: damaged messages passed over: %" PRIu64 " (%s)\n",
                shown.c_str(), scan.damaged, scan.firstDamage.c_str());
  if (scan.failure != nullptr) {
    reportFileFailure(run, "Linktrail: cannot read the message base %s: %s\n", shown.c_str(),
                      scan.failure);
    return;
  }
  if (routes.refused()) return;
  MsgBaseMark mark;
  mark.format = "JAM";
  mark.path = base.path;
  mark.count = scan.mark.count;
  mark.identity = scan.mark.identity;
  mark.area = routes.area();
  mark.previousCount = from.count;
  mark.previousIdentity = from.identity;
  keepMark(run, mark);
}

void readMsgBase(RunState& run, const MsgBaseSetting& base, std::vector<MsgBaseMark>& old) {
  std::string directory = base.path;
  if (directory.back() != '\\' && directory.back() != '/') directory += '\\';
  const std::string shown = systemName(base.path.c_str());
  switch (pathKind(directory.c_str())) {
    case PathKind::kMissing:
      return;  // the tosser makes it with the area's first message
    case PathKind::kDirectory:
      if (mayRead(directory.c_str())) break;
      reportFileFailure(run, "Linktrail: cannot read the message base %s: %s\n", shown.c_str(),
                        "the directory cannot be read");
      return;
    case PathKind::kFile:
    case PathKind::kOther:
      reportFileFailure(run, "Linktrail: cannot read the message base %s: %s\n", shown.c_str(),
                        "not a directory");
      return;
  }
  const MsgBaseMark* before = findMark(old, "MSG", base.path);
  const auto from = static_cast<uint32_t>(before != nullptr ? before->count : 0);
  StoredRoutes routes(run, base);
  const MsgScan scan =
      readMsgDirectory(directory, from, [&](const std::string& text, uint32_t day) {
        routes.take(text, day == 0 ? run.runDay : std::min(day, run.runDay));
      });
  if (scan.damaged > 0)
    reportError(run, "Linktrail: message base %s: damaged messages passed over: %" PRIu64 " (%s)\n",
                shown.c_str(), scan.damaged, systemName(scan.firstDamage.c_str()).c_str());
  if (scan.unreadable > 0)
    reportFileFailure(run, "Linktrail: cannot read the message base %s: %" PRIu64 " files (%s)\n",
                      shown.c_str(), scan.unreadable,
                      systemName(scan.firstUnreadable.c_str()).c_str());
  if (routes.refused()) return;
  MsgBaseMark mark;
  mark.format = "MSG";
  mark.path = base.path;
  mark.count = scan.mark;
  mark.area = routes.area();
  mark.previousCount = from;
  keepMark(run, mark);
}

}  // namespace

void readMessageBases(RunState& run) {
  if (!anyBases(run)) return;
  say(run, "Scan  msg bases: ");
  std::vector<ConfigFinding> findings;
  bool unreadable = false;
  const std::vector<MsgBaseSetting> bases = messageBases(run, &findings, &unreadable);
  if (unreadable)
    for (const ConfigFinding& finding : findings)
      if (finding.text.find(" cannot be read: ") != std::string::npos)
        reportFileFailure(run, "Linktrail: %s\n", finding.text.c_str());
  std::vector<MsgBaseMark> old = parseBaseMarks(readMarksText(run));
  // The marks of bases not read this time stay as they were.
  run.baseMarks.clear();
  for (const MsgBaseSetting& base : bases) {
    const char* format = base.format == MsgBaseSetting::Format::kJam ? "JAM" : "MSG";
    if (const MsgBaseMark* mark = findMark(old, format, base.path)) run.baseMarks.push_back(*mark);
  }
  const std::size_t revivedBefore = run.revivedAreas.size();
  for (const MsgBaseSetting& base : bases) {
    sayDot(run);
    if (base.format == MsgBaseSetting::Format::kJam)
      readJamBase(run, base, old);
    else
      readMsgBase(run, base, old);
  }
  say(run, "\n");
  for (std::size_t i = revivedBefore; i < run.revivedAreas.size(); ++i)
    say(run, revivedAreaLine(run.revivedAreas[i]).c_str());
}

void saveBaseMarks(RunState& run) {
  if (!anyBases(run)) return;
  for (MsgBaseMark& mark : run.baseMarks) {
    if (mark.area == nullptr) continue;
    // Routes not on disk: the messages are read again next time.
    if (mark.area->changed || !mark.area->readStatus.ok()) {
      mark.count = mark.previousCount;
      mark.identity = mark.previousIdentity;
    }
  }
  const std::string text = composeBaseMarks(run.baseMarks);
  if (text == readMarksText(run)) return;
  // Written whole and on the disk before it takes the old file's place: a
  // mark never runs ahead of routes that a power loss could still take away.
  NewFiles files(run.DataDir);
  if (draftFile(run, files, baseMarksFileName(run.DataDir), baseMarksTempFileName(run.DataDir),
                "wb", text))
    commitFiles(run, files);
}

}  // namespace linktrail

#include "route/auto_add.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

#include "base/file_names.h"
#include "lib/ascii.h"
#include "lib/date_time.h"
#include "lib/file_system.h"
#include "lib/owned.h"
#include "lib/path.h"
#include "route/area_revival.h"
#include "route/route_events.h"
#include "run/area_statement.h"
#include "run/text_failure.h"

namespace linktrail {

namespace {

// How much of a rejected key is shown in the report.
constexpr std::size_t kShownKeyLength = 60;

const char kIncorrectTag[] = "Incorrect area tag \"%s\" (%s) in packet file: %s\n";

bool isControl(unsigned char c) {
  return c < 0x20 || c == 0x7F;
}

// DOS and Windows open a device for these names whatever extension follows,
// so CON.ptb or NUL.FIDO.pth would never reach the data directory. The
// superscript digits are those of code page 1252.
bool isDeviceName(const std::string& stem) {
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"};
  for (const char* device : kDevices)
    if (equalNoCase(stem, device)) return true;
  if (stem.size() != 4) return false;
  const std::string prefix = stem.substr(0, 3);
  const unsigned char digit = static_cast<unsigned char>(stem[3]);
  const bool numbered =
      (digit >= '0' && digit <= '9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3;
  return numbered && (equalNoCase(prefix, "COM") || equalNoCase(prefix, "LPT"));
}

// The packet's name as the line shows it: in the system's form, with its
// control characters escaped.
std::string shownPacket(const std::string& packet) {
  return escapeControls(systemName(packet.c_str()));
}

std::string trimBlanks(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The key as it can be shown on one line of the console and the log.
std::string shownKey(const std::string& key) {
  std::string shown = escapeControls(std::string_view(key).substr(0, kShownKeyLength));
  if (key.size() > kShownKeyLength) shown += "...";
  return shown;
}

// Appends the AREA line (and its comment) to the configuration file; false,
// with the failure reported, when the line could not be written whole.
bool appendAreaLine(RunState& run, const std::string& key) {
  if (!run.cfgFile) return true;
  const char* name = run.cfgFile->c_str();
  // A last line without a line end would swallow the comment or the AREA
  // word; the new lines always start on a line of their own. The old length
  // is where a failed append is cut back to.
  bool lineOpen = false;
  long oldSize = -1;
  {
    autoPtr<FILE> current(name, "rb");
    if (current && std::fseek(current.get(), 0, SEEK_END) == 0) {
      oldSize = std::ftell(current.get());
      if (oldSize > 0 && std::fseek(current.get(), -1, SEEK_END) == 0)
        lineOpen = std::fgetc(current.get()) != '\n';
    }
  }
  // The AREA lines go to the disk together, before the packets that asked
  // for them (savePass).
  if (!run.areaLines) run.areaLines = std::make_unique<CommitBatch>(directoryOf(*run.cfgFile));
  autoPtr<FILE> cfg(name, "a");
  const bool opened = static_cast<bool>(cfg);
  Status written = cfg.status();
  if (opened) {
    if (lineOpen) std::fputs("\n", cfg.get());
    if (!run.NoComment) std::fprintf(cfg.get(), "; Autoadded at  %s\n", dateTimeText().c_str());
    writeAreaLine(cfg.get(), key, run.Default);
    written = run.areaLines->written(cfg.get(), name);
    if (Status closed = cfg.closeWritten(name); written.ok()) written = std::move(closed);
  }
  if (written.ok()) {
    ++run.newAreaCount;
    return true;
  }
  const std::string shown = systemName(name);
  reportFileFailure(run, "Linktrail: cannot add the AREA line of %s to %s: %s\n", key.c_str(),
                    shown.c_str(), written.reason().c_str());
  // Half a line would stop every later run at it: the file goes back to
  // what it was.
  if (!opened || oldSize < 0) return false;
  if (const Status cut = truncateFile(name, oldSize); !cut.ok())
    reportFileFailure(run, "Linktrail: cannot cut %s back to its old %ld bytes: %s\n",
                      shown.c_str(), oldSize, cut.reason().c_str());
  return false;
}

}  // namespace

const char* keyProblem(const std::string& scannedKey) {
  const std::string key = trimBlanks(scannedKey);
  if (key.empty()) return "empty";
  for (char c : key) {
    if (c == ' ') return "a blank inside";
    if (isControl(static_cast<unsigned char>(c))) return "a control character";
    if (c == '\\' || c == ':') return "a path character \\ or :";
    // Win32 file names cannot have them; a base made here would not move there.
    if (std::strchr("*?<>\"|", c) != nullptr)
      return "a character * ? < > \" or | that Win32 names cannot have";
  }
  const std::string stem = fileTag(key).substr(0, fileTag(key).find('.'));
  if (isDeviceName(stem)) return "a DOS device name";
  return nullptr;
}

Area* autoAddArea(RunState& run, const std::string& scannedKey, const std::string& packet) {
  std::string statement;
  const bool fits = composeAreaStatement(scannedKey, run.Default, &statement);
  const char* problem = keyProblem(scannedKey);
  if (problem == nullptr && !fits) problem = "too long";
  if (problem != nullptr) {
    reportError(run, kIncorrectTag, shownKey(scannedKey).c_str(), problem,
                shownPacket(packet).c_str());
    return nullptr;
  }
  std::string key;
  Area area;
  try {
    area = parseAreaStatement(run, statement.c_str(), &key);
  } catch (const TextFailure&) {
    reportError(run, kIncorrectTag, shownKey(scannedKey).c_str(), "not an Area statement",
                shownPacket(packet).c_str());
    return nullptr;
  }
  // A scanned key with blanks around it gives the key of an area that may be
  // in the table already; its AREA line is written once.
  if (Area* known = run.AreaTable.find(key)) return known;
  if (const std::string* other = run.AreaTable.sameFile(key)) {
    reportError(run, kIncorrectTag, shownKey(scannedKey).c_str(),
                ("same file as " + *other).c_str(), shownPacket(packet).c_str());
    return nullptr;
  }
  // An area the clean pass killed comes back as the sysop configured it.
  if (std::optional<KilledArea> killed = killedArea(run, key)) {
    Area& entry = run.AreaTable.insert(key, killed->area);
    if (reviveAreaLine(run, key, killed->which)) {
      ++run.newAreaCount;
      run.revivedAreas.push_back(key);
      logLine(run, "%s", revivedAreaLine(key).c_str());
      noteNewArea(run, key);
    }
    return &entry;
  }
  Area& entry = run.AreaTable.insert(key, area);
  if (appendAreaLine(run, key)) {
    logLine(run, "Create new area %30s\n", key.c_str());
    noteNewArea(run, key);
  }
  return &entry;
}

Area* routeArea(RunState& run, const std::string& key, const std::string& source) {
  Area* area = run.AreaTable.find(key);
  if (area == nullptr) area = autoAddArea(run, key, source);
  if (area == nullptr || area->loaded) return area;
  area->loadBase(run.DataDir);
  if (!area->readStatus.ok())
    reportFileFailure(run, "Linktrail: cannot read %s: %s; the area is left alone\n",
                      systemBaseFileName(run.DataDir, area->tag).c_str(),
                      area->readStatus.reason().c_str());
  return area;
}

}  // namespace linktrail

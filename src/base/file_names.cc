/*
 * Builds the names of the program's files by joining a directory, a tag or number and a fixed
 * ending. Nothing here puts a separator after the directory, so dataDir and webDir must bring
 * their own. fileTag makes the tag from an area key, and the different endings let one area's
 * base, report, view and graph lie side by side.
 */
#include "base/file_names.h"

#include "lib/file_system.h"
#include "lib/path.h"

namespace linktrail {

// R50/SYSOP becomes R50.SYSOP: with the slash left in, the name would lead into a subdirectory.
// Two keys can share a tag, which AreaTable::sameFile looks for.
std::string fileTag(const std::string& key) {
  std::string tag = key;
  for (char& c : tag)
    if (c == '/') c = '.';
  return tag;
}

std::string baseFileName(const std::string& dataDir, const std::string& tag) {
  return dataDir + tag + ".ptb";
}

std::string systemBaseFileName(const std::string& dataDir, const std::string& tag) {
  return systemName(baseFileName(dataDir, tag).c_str());
}

std::string reportFileName(const std::string& dataDir, const std::string& tag) {
  return dataDir + tag + ".pth";
}

std::string baseTempFileName(const std::string& baseFile) {
  return baseFile + ".tmp";
}

std::string reportTempFileName(const std::string& reportFile) {
  return reportFile + ".tmp";
}

std::string dataLockFileName(const std::string& dataDir) {
  return dataDir + "LinktrailData.lock";
}

std::string defaultConfigFileName(const std::string& programPath) {
  return replaceExtension(programPath, "cfg");
}

std::string configTempFileName(const std::string& configFile) {
  return replaceExtension(configFile, "$$$");
}

std::string configBackupFileName(const std::string& configFile) {
  return replaceExtension(configFile, "bak");
}

std::string viewFileName(const std::string& dataDir, const std::string& tag) {
  return dataDir + tag + ".txt";
}

std::string graphFileName(const std::string& dataDir, const std::string& tag) {
  return dataDir + tag + ".dot";
}

std::string webPageFileName(const std::string& webDir) {
  return webDir + "index.html";
}

std::string webGraphFileName(const std::string& webDir, int number) {
  return webDir + "area-" + std::to_string(number) + ".dot";
}

// Without the directory, unlike webGraphFileName; the same number pairs area-3.svg with
// area-3.dot.
std::string webPictureName(int number) {
  return "area-" + std::to_string(number) + ".svg";
}

std::string viewTempFileName(const std::string& viewFile) {
  return viewFile + ".tmp";
}

std::string baseMarksFileName(const std::string& dataDir) {
  return dataDir + "msgbase.hwm";
}

std::string baseMarksTempFileName(const std::string& dataDir) {
  return dataDir + "msgbase.$$$";
}

}  // namespace linktrail

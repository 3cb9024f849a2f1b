// The names of the files a run writes, all made here: an area's base and
// report in the data directory, the base's temporary twin while it is saved,
// the lock of the data directory, and the configuration file with the temporary and backup files of
// its rewrite. Names are made by concatenation; a directory ends in "\".
#pragma once

#include <string>

namespace linktrail {

// The stem that names an area's files (Area::tag): its key with every "/"
// turned into ".", which would otherwise name a directory.
std::string fileTag(const std::string& key);

// DataDir + tag + ".ptb", and + ".pth".
std::string baseFileName(const std::string& dataDir, const std::string& tag);
std::string reportFileName(const std::string& dataDir, const std::string& tag);
// The base's name as messages give it: baseFileName in the system's form.
std::string systemBaseFileName(const std::string& dataDir, const std::string& tag);
// Every base file of a directory, for the directory walk.
constexpr const char* kBaseFilePattern = "*.ptb";
// Where a base is written before it takes the place of the old one.
std::string baseTempFileName(const std::string& baseFile);
// The same for a report.
std::string reportTempFileName(const std::string& reportFile);

// The lock that the runs working in the data directory take, whatever their
// configuration files: DataDir + "LinktrailData.lock". It stays there.
std::string dataLockFileName(const std::string& dataDir);

// The high-water marks of the message bases, DataDir + "msgbase.hwm", and
// where they are written before they take the old file's place.
std::string baseMarksFileName(const std::string& dataDir);
std::string baseMarksTempFileName(const std::string& dataDir);

// The configuration file of a run started without one named: the program's
// own path with the extension "cfg".
std::string defaultConfigFileName(const std::string& programPath);
// The rewrite of the configuration writes the new text under "$$$" and keeps
// the old text under "bak".
std::string configTempFileName(const std::string& configFile);
std::string configBackupFileName(const std::string& configFile);

// The route views on request: beside the report, DataDir + tag + ".txt" (the
// text view) and + ".dot" (the link graph); in the directory of the web page
// (ending in "\" or "/"), "index.html" and one "area-N.dot" and "area-N.svg"
// per area, numbered in table order, so that the page's names are the same
// whatever the tags. Each is written under its temporary name first.
std::string viewFileName(const std::string& dataDir, const std::string& tag);
std::string graphFileName(const std::string& dataDir, const std::string& tag);
std::string webPageFileName(const std::string& webDir);
std::string webGraphFileName(const std::string& webDir, int number);
std::string webPictureName(int number);  // relative to the page
std::string viewTempFileName(const std::string& viewFile);

}  // namespace linktrail

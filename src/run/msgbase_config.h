// The message bases of the configuration: the MsgBase statement ("MsgBase
// TAG JAM PATH", "MsgBase TAG MSG DIR"), the MsgBases statement ("MsgBases
// crashmail FILE") and the areas of crashmail's configuration file it names,
// and the checks of -t on them. A tosser's file is read only for its AREA
// lines that store echomail in a JAM base or a *.MSG directory.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "run/config.h"
#include "run/run_state.h"

namespace linktrail {

// The value of a MsgBase statement (after the keyword); false with the
// reason in *problem when it does not read.
bool parseMsgBase(const char* value, int line, MsgBaseSetting* base, std::string* problem);
// The value of a MsgBases statement.
bool parseMsgBases(const char* value, int line, MsgBasesSetting* bases, std::string* problem);

// A line of a tosser's configuration file that cannot be taken as meant.
struct PrefsFinding {
  int line = 0;
  std::string text;
};

// The echomail areas with a base in the text of a crashmail configuration
// file: `AREA "TAG" AKA JAM|MSG "PATH"`, keywords in any case, quotes
// optional. Netmail, the BAD area, pass-through areas (no format), the
// DEFAULT templates and local areas are left out. Each base gets `line`.
void crashmailAreas(std::string_view text, int line, std::vector<MsgBaseSetting>* areas,
                    std::vector<PrefsFinding>* findings);

// Every base the run reads, in order: the MsgBase statements, then the areas
// of each MsgBases file. An area named twice keeps its first base. What
// cannot be read or is named twice goes into `findings` (line: the
// statement's); `unreadable`, when given, is set when a tosser's file could
// not be read at all.
std::vector<MsgBaseSetting> messageBases(const RunState& run, std::vector<ConfigFinding>* findings,
                                         bool* unreadable = nullptr);

// The checks of -t: each base missing, not a file or directory, or not
// readable, besides what messageBases finds.
void checkMessageBases(const RunState& run, std::vector<ConfigFinding>* findings);

// The files of a JAM base: PATH + ".jhr", ".jdx", ".jdt".
std::string jamFileName(const std::string& path, const char* extension);

}  // namespace linktrail

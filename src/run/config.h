// The configuration file: eight keywords set the run's settings and Area
// statements declare the echo areas. Keywords are matched over their length
// at the start of a line without regard to case; ";" or "#" in the first
// column makes a comment; anything else is ignored.
#pragma once

#include <cstdio>
#include <string>

#include "base/area.h"
#include "run/run_state.h"

namespace linktrail {

// Reads the whole file into the settings and the area table. A malformed Area
// statement raises TextFailure and ends the reading there.
void readConfig(RunState& run, FILE* file);

// One Area statement: "Area <tag> <days> [<net/node>]", words separated by
// blanks. Sets *key to the tag in capitals. Raises TextFailure
// "Incorrect line: "<line>"" when a word is missing or the address is bad.
Area parseAreaStatement(const RunState& run, const char* line, std::string* key);

// The area key of a tag: a-z to capitals, nothing else changed.
std::string areaKey(const std::string& tag);

}  // namespace linktrail

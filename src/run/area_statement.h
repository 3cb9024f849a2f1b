// The Area statement of the configuration file, "Area <echo tag> <days>
// [<address>]": read by the configuration reader, recognised by the rewrite
// that comments dead areas out, and composed by the auto-creation of areas met
// in packets, so that all three take a statement the same way.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "base/area.h"
#include "lib/ascii.h"
#include "run/run_state.h"

namespace linktrail {

// Any line whose first four characters are AREA in any case is an Area
// statement (Areafix lines included).
bool isAreaStatement(const char* line);

// One Area statement, with or without its line end. Sets *key to the area key
// of its echo tag. Raises TextFailure "Incorrect line: "<line>"" when a word is
// missing or the address is bad.
Area parseAreaStatement(const RunState& run, const char* line, std::string* key);

// The area key of a line as the reader would take it: the key of its echo tag
// for an Area statement, empty for any other line and for a statement without
// a tag.
std::string statementAreaKey(const char* line);

// Word `index` (0 for the keyword) of a statement line as the statement's
// reader splits it; false when the line has fewer words.
bool statementWord(const char* line, int index, std::string* word);

// The area key of an echo tag: a to z in capitals, every other byte as it is.
std::string areaKey(const std::string& echoTag);
// The same into `key`: a caller that reuses one string for many tags spends no
// allocation on a long tag each time.
inline void assignAreaKey(const char* begin, const char* end, std::string* key) {
  key->assign(begin, end);
  for (char& c : *key) c = asciiUpper(c);
}

// The statement of an area met in a packet, "Area <echo tag> <days>", which
// must fit in 127 characters (a 128-byte buffer with its zero); false when it
// does not.
bool composeAreaStatement(const std::string& echoTag, int32_t days, std::string* statement);

// The AREA line of an area added to the configuration file: its key padded to
// 30 columns and its keep time.
void writeAreaLine(FILE* file, const std::string& key, int32_t days);

}  // namespace linktrail

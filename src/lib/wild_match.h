// Wildcard matching of names: "*", "?", sets in brackets with "!" and ranges,
// "\" escapes. Used for the report mask and the directory walk.
#pragma once

namespace linktrail {

// 1 when the whole text matches the whole pattern, else 0. caseFlag nonzero:
// letters must match exactly; zero: ASCII and CP866 Cyrillic case is folded.
int wildMatch(const char* pattern, const char* text, int caseFlag);

// The caseFlag and the result of a match, named for the callers.
enum WildCase : int { kFoldCase = 0, kExactCase = 1 };
constexpr int kWildMatched = 1;

}  // namespace linktrail

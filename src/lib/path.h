// Path text helpers shared by the program logic. Paths follow the DOS
// convention: directories end in "\", files are named by concatenation.
#pragma once

#include <string>

namespace linktrail {

// The rule of DosStr::replaceExtension on a std::string: drive, directory (up
// to the last "\" or "/"), name, and the extension from the last "." of the
// final component; ext gets a leading "." when it has none. A null ext leaves
// the path unchanged.
std::string replaceExtension(const std::string& path, const char* ext);

// A directory's name as the DOS-family systems look it up: without the "\"
// or "/" it ends in, which names no file; a drive's root ("C:\") keeps it.
std::string withoutTrailingSeparator(const char* path);

// The directory a file name lies in, in the program's convention ("\" at
// the end), or ".\" for a bare name.
std::string directoryOf(const std::string& file);

}  // namespace linktrail

// Directory walk with a callback, as the clean pass uses it to sweep empty
// base files. Each build fills DirEntry from its own directory search.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace linktrail {

enum : uint8_t {
  kAttrReadOnly = 0x01,
  kAttrHidden = 0x02,
  kAttrSystem = 0x04,
  kAttrDirectory = 0x10,
  kAttrArchive = 0x20,
};

struct DirEntry {
  uint8_t attrib = 0;
  uint16_t time = 0;  // DOS time word of the last write
  uint16_t date = 0;  // DOS date word of the last write
  uint32_t size = 0;
  char name[256] = {};
};

// walkDir's flags, named for its callers.
inline constexpr bool kThisDirectoryOnly = false;
inline constexpr bool kWithSubdirectories = true;
inline constexpr bool kFilesOnly = false;
inline constexpr bool kFilesAndDirectories = true;

using WalkCallback = void (*)(const char* path, const DirEntry& entry, int32_t user);

// Calls back for every file of `directory` whose name matches `pattern`
// (case ignored), with the entry's full path. With `directories`, matching
// directories are reported too; with `recurse`, subdirectories are walked.
// A failure raised inside the walk ends it quietly.
void walkDir(const char* pattern, const char* directory, WalkCallback callback, int32_t user,
             bool recurse, bool directories);

// The full paths of the entries of `directory` whose names match `pattern`
// (case ignored) that walkDir passes over as neither a file nor a directory:
// a pipe, a device, links that lead round in a loop. Hidden entries are left
// out as by walkDir. Empty where the system's directory search hands out
// files and directories only.
std::vector<std::string> otherEntries(const char* pattern, const char* directory);

}  // namespace linktrail

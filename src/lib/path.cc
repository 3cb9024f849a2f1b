/*
 * Edits path names purely as text, taking both "\" and "/" as separators and never asking the file
 * system.
 */
#include "lib/path.h"

namespace linktrail {

std::string replaceExtension(const std::string& path, const char* ext) {
  if (ext == nullptr) return path;
  const std::size_t drive = path.size() >= 2 && path[1] == ':' ? 2 : 0;
  const std::size_t slash = path.find_last_of("\\/");
  const std::size_t nameStart = slash == std::string::npos || slash < drive ? drive : slash + 1;
  const std::size_t dot = path.rfind('.');
  // A dot before the name belongs to a directory: in "C:\v1.2\notes" the dot is at 5 and the name
  // starts at 8, so the extension is appended.
  const std::size_t stemEnd = dot != std::string::npos && dot >= nameStart ? dot : path.size();
  std::string result = path.substr(0, stemEnd);
  if (*ext != '.') result += '.';
  result += ext;
  return result;
}

std::string withoutTrailingSeparator(const char* path) {
  std::string name = path;
  // A lone "\" stays too, and at most one separator goes.
  if (name.size() > 1 && (name.back() == '\\' || name.back() == '/') &&
      name[name.size() - 2] != ':')
    name.pop_back();
  return name;
}

std::string directoryOf(const std::string& file) {
  const std::size_t slash = file.find_last_of("\\/");
  if (slash == std::string::npos) return ".\\";
  return file.substr(0, slash + 1);
}

}  // namespace linktrail

// A scratch directory for every kind of test (unit, platform, end-to-end,
// fuzz targets and benchmarks): made under the system's temporary directory
// (TMPDIR), removed with everything in it, read-only entries too. dir() and
// name() give names in the program's convention (directories end in "\"),
// which every build's file services accept; path() gives them to the
// standard library. With LINKTRAIL_KEEP set the directory is left for a look.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace linktrail::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path path(const std::string& relative) const { return path_ / relative; }
  // The directory with a trailing "\", for PktPath and DataDir.
  std::string dir() const { return path_.string() + "\\"; }
  // A file in it, as the program names it.
  std::string name(const std::string& relative) const { return dir() + relative; }

  void write(const std::string& relative, const std::string& bytes) const;
  void write(const std::string& relative, const void* data, std::size_t size) const;
  // The bytes as stored; empty when the file is missing.
  std::string read(const std::string& relative) const;
  bool exists(const std::string& relative) const;
  // Dates the last write of a file `seconds` before now (after now when
  // negative), as a file written then: a test of what depends on a file's
  // age sets it instead of waiting.
  void setAge(const std::string& relative, long seconds) const;
  void makeDir(const std::string& relative) const;
  void remove(const std::string& relative) const;
  // Sorted names of the entries of the directory (of a directory in it);
  // none when it is missing.
  std::vector<std::string> list(const std::string& relative = "") const;

 private:
  std::filesystem::path path_;
};

}  // namespace linktrail::test

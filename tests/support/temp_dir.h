// A scratch directory for unit tests that touch files, removed afterwards.
// name() gives paths in the program's convention (directories end in "\"),
// which every build's file services accept.
#pragma once

#include <filesystem>
#include <string>

namespace linktrail::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The directory with a trailing "\", for PktPath and DataDir.
  std::string dir() const;
  // A file in it, as the program names it.
  std::string name(const std::string& relative) const;
  std::filesystem::path path(const std::string& relative) const { return root_ / relative; }

  void write(const std::string& relative, const std::string& bytes) const;
  std::string read(const std::string& relative) const;  // bytes as stored
  bool exists(const std::string& relative) const;

 private:
  std::filesystem::path root_;
};

}  // namespace linktrail::test

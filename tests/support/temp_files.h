// Files for unit tests: a stream that captures what the code under test
// writes (console, error stream, log), and a scratch directory in the
// program's path convention, removed with everything in it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace linktrail::test {

// A new scratch stream opened for update, gone from the disk once closed.
// Not tmpfile(): msvcrt creates its files in the root of the current drive,
// which a user may not write to and where Wine soon runs out of names.
inline FILE* scratchStream() {
  static std::atomic<unsigned> serial{0};
  std::random_device seed;
  const std::filesystem::path name =
      std::filesystem::temp_directory_path() /
      ("linktrail-stream-" + std::to_string(seed()) + "-" + std::to_string(serial++));
#if defined(_WIN32)
  return std::fopen(name.string().c_str(), "w+bD");  // D: deleted when closed
#else
  FILE* file = std::fopen(name.c_str(), "w+b");
  if (file != nullptr) std::filesystem::remove(name);
  return file;
#endif
}

// A text with every "\n" written as this system's text files end their lines.
inline std::string textLines(const std::string& text) {
#if defined(_WIN32)
  std::string result;
  for (char c : text) result += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return result;
#else
  return text;
#endif
}

// A temporary stream; text() gives every byte written to it so far.
class Captured {
 public:
  Captured() : file_(scratchStream()) { EXPECT_NE(file_, nullptr); }
  ~Captured() {
    if (file_ != nullptr) std::fclose(file_);
  }
  Captured(const Captured&) = delete;
  Captured& operator=(const Captured&) = delete;

  FILE* get() const { return file_; }
  std::string text() const {
    std::fflush(file_);
    std::string bytes;
    std::rewind(file_);
    for (int c; (c = std::getc(file_)) != EOF;) bytes.push_back(static_cast<char>(c));
    std::fseek(file_, 0, SEEK_END);
    return bytes;
  }

 private:
  FILE* file_;
};

// A stream holding the given bytes, positioned at the start.
inline FILE* streamOf(const std::string& bytes) {
  FILE* file = scratchStream();
  EXPECT_NE(file, nullptr);
  if (file == nullptr) return nullptr;
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::rewind(file);
  return file;
}

// A scratch directory, removed with everything in it (read-only entries
// too). dir() and name() give names in the program's convention (directories
// end in "\"), which every build's file services accept; path() gives them
// to the standard library.
class TempDir {
 public:
  TempDir() {
    std::random_device seed;
    std::mt19937_64 random(seed());
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      const std::filesystem::path candidate = base / ("linktrail-unit-" + std::to_string(random()));
      if (std::filesystem::create_directory(candidate)) path_ = candidate;
    }
    if (path_.empty()) throw std::runtime_error("cannot make a scratch directory");
  }
  ~TempDir() {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored))
      std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path path(const std::string& relative) const { return path_ / relative; }
  // The directory with a trailing "\", for PktPath and DataDir.
  std::string dir() const { return path_.string() + "\\"; }
  // A file in it, as the program names it.
  std::string name(const std::string& relative) const { return dir() + relative; }

  void write(const std::string& relative, const std::string& bytes) const {
    std::ofstream out(path(relative), std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) throw std::runtime_error("cannot write " + relative);
  }
  std::string read(const std::string& relative) const {  // the bytes as stored
    std::ifstream in(path(relative), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  bool exists(const std::string& relative) const {
    return std::filesystem::exists(std::filesystem::symlink_status(path(relative)));
  }
  // Sorted names of the entries of the directory.
  std::vector<std::string> list() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace linktrail::test

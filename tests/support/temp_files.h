// Files for unit tests: a stream that captures what the code under test
// writes (console, error stream, log), and a scratch directory in the
// program's path convention, removed with everything in it.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace linktrail::testing {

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

class TempDir {
 public:
  TempDir() {
    std::random_device seed;
    std::mt19937_64 random(seed());
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (;;) {
      path_ = base / ("linktrail-unit-" + std::to_string(random()));
      if (std::filesystem::create_directory(path_)) break;
    }
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The directory as the program names directories: ending in a backslash.
  std::string dataDir() const { return path_.string() + "\\"; }
  std::filesystem::path file(const std::string& name) const { return path_ / name; }

  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(file(name), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  bool exists(const std::string& name) const { return std::filesystem::exists(file(name)); }

 private:
  std::filesystem::path path_;
};

}  // namespace linktrail::testing

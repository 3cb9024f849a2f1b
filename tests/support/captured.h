// Streams for unit tests: one that captures what the code under test writes
// (console, error stream), one that holds given bytes for the code to read,
// and the line ends of this system's text files.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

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

}  // namespace linktrail::test

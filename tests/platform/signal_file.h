// Two processes of a platform test tell each other where they are by files
// in a scratch directory: one writes a file, the other waits for it.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace linktrail::platform {

inline void signal(const std::string& path, const std::string& text) {
  const std::string part = path + ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out << text;
  }
  std::filesystem::rename(part, path);  // appears whole
}

// Waits until the file exists; false if it has not come after two minutes
// (the other process is lost, and the test fails instead of hanging).
inline bool waitFor(const std::string& path) {
  for (int i = 0; i < 12000; ++i) {
    if (std::filesystem::exists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// The text of a file; under Wine a file just renamed into place may refuse a
// moment's open to the other process, so a failed open is tried again.
inline std::string contents(const std::string& path) {
  for (int i = 0; i < 200; ++i) {
    std::ifstream in(path, std::ios::binary);
    if (in.is_open()) {
      std::ostringstream text;
      text << in.rdbuf();
      return text.str();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return {};
}

}  // namespace linktrail::platform

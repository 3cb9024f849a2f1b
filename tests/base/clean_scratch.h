// A scratch directory for the clean pass tests, with the run state pointed at
// it: DataDir and the configuration file inside, console and error stream
// captured in files. Removed with everything in it at the end of the test.
#pragma once

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/run_state.h"
#include "support/temp_files.h"
#include "base/base_file.h"

namespace linktrail::testing {

class CleanScratch {
 public:
  CleanScratch() {
    std::random_device seed;
    const auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100 && dir_.empty(); ++attempt) {
      const auto candidate = base / ("linktrail-clean-" + std::to_string(seed()));
      if (std::filesystem::create_directory(candidate)) dir_ = candidate;
    }
    if (dir_.empty()) throw std::runtime_error("no scratch directory");
    run.DataDir = dir_.string() + "\\";
    run.cfgFile = name("t.cfg");
    run.runDay = kToday;
    console_ = std::fopen((dir_ / ".console").string().c_str(), "w+b");
    errors_ = std::fopen((dir_ / ".errors").string().c_str(), "w+b");
    run.console = console_;
    run.errors = errors_;
  }
  ~CleanScratch() {
    std::fclose(console_);
    std::fclose(errors_);
    std::error_code ignored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_, ignored))
      std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(dir_, ignored);
  }
  CleanScratch(const CleanScratch&) = delete;
  CleanScratch& operator=(const CleanScratch&) = delete;

  static constexpr uint32_t kToday = 2461000;

  // A name inside the scratch directory in the program's convention.
  std::string name(const std::string& relative) const { return run.DataDir + relative; }
  std::filesystem::path path(const std::string& relative) const { return dir_ / relative; }

  void write(const std::string& relative, const std::string& bytes) const {
    std::ofstream out(path(relative), std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  std::string read(const std::string& relative) const {
    std::ifstream in(path(relative), std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
  }
  bool exists(const std::string& relative) const {
    return std::filesystem::exists(std::filesystem::symlink_status(path(relative)));
  }
  // Sorted names of the entries of the directory, without the captured streams.
  std::vector<std::string> list() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
      const std::string n = entry.path().filename().string();
      if (n != ".console" && n != ".errors") names.push_back(n);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // A base file holding one record per lastSeen value, with distinct hops.
  void writeBase(const std::string& tag, const std::vector<uint32_t>& lastSeen) const {
    std::vector<link> records;
    for (std::size_t i = 0; i < lastSeen.size(); ++i)
      records.push_back(
          {100, static_cast<int32_t>(i + 1), 200, static_cast<int32_t>(i + 1), lastSeen[i]});
    const std::vector<unsigned char> image = encodeBase(records);
    write(tag + ".ptb", std::string(image.begin(), image.end()));
  }
  std::vector<link> readBase(const std::string& tag) const {
    const std::string bytes = read(tag + ".ptb");
    return decodeBase(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  }

  std::string console() const { return captured(console_); }
  std::string errors() const { return captured(errors_); }

  RunState run;

 private:
  static std::string captured(FILE* file) {
    std::fflush(file);
    std::rewind(file);
    std::string text;
    for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
    std::fseek(file, 0, SEEK_END);  // ready for more output
    return text;
  }

  std::filesystem::path dir_;
  FILE* console_ = nullptr;
  FILE* errors_ = nullptr;
};

// The text with the date of every "; Autokilled at " comment shown as <now>,
// whatever the national format of the system.
inline std::string maskKillDates(const std::string& text) {
  static const std::string kMark = "; Autokilled at ";
  std::string result;
  std::size_t pos = 0;
  for (std::size_t found; (found = text.find(kMark, pos)) != std::string::npos;) {
    std::size_t end = text.find('\n', found);
    if (end == std::string::npos) end = text.size();
    if (end > found && text[end - 1] == '\r') --end;  // the line end stays
    result += text.substr(pos, found - pos) + kMark + "<now>";
    pos = end;
  }
  return result + text.substr(pos);
}

}  // namespace linktrail::testing

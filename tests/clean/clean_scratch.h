// A scratch directory for the clean pass tests, with the run state pointed at
// it: DataDir and the configuration file inside, console and error stream
// captured. Removed with everything in it at the end of the test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/base_file.h"
#include "run/run_state.h"
#include "support/captured.h"
#include "support/temp_dir.h"

namespace linktrail::test {

class CleanScratch : public TempDir {
 public:
  CleanScratch() {
    run.DataDir = dir();
    run.cfgFile = name("t.cfg");
    run.runDay = kToday;
    run.console = console_.get();
    run.errors = errors_.get();
  }

  static constexpr uint32_t kToday = 2461000;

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

  std::string console() const { return console_.text(); }
  std::string errors() const { return errors_.text(); }

  RunState run;

 private:
  Captured console_;
  Captured errors_;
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

}  // namespace linktrail::test

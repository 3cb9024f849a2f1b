// Fuzzes the configuration reader over one file's bytes, as a run and as the
// check of -t read it, and the Area statement parser over its first line:
// the settings keep their ranges, every area's key is its tag word in
// capitals and its file tag the key with "/" turned into "."; a malformed
// statement fails with the text failure and nothing else; the check takes
// the settings as the run does and keeps at most the findings it lists. The
// bytes are also read as crashmail's configuration.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_names.h"
#include "fuzz_target.h"
#include "run/area_statement.h"
#include "run/config.h"
#include "run/config_file.h"
#include "run/msgbase_config.h"
#include "run/text_failure.h"

namespace linktrail::fuzz {
namespace {

void checkArea(const std::string& key, const Area& area) {
  check(!key.empty(), "an area without a key");
  check(key == areaKey(key), "an area key is not in capitals");
  check(key.find(' ') == std::string::npos && key.find('\n') == std::string::npos,
        "an area key holds a word separator");
  check(area.tag == fileTag(key), "an area's file tag is not its key's");
}

void checkFailure(const TextFailure& failure) {
  check(failure.text.rfind("Incorrect line: \"", 0) == 0, "a text failure of another form");
}

}  // namespace

int fuzzOne(const uint8_t* data, std::size_t size) {
  static const test::TempDir scratch;

  scratch.write("t.cfg", data, size);
  RunState run;
  run.console = sink();
  run.errors = sink();
  bool failed = false;
  {
    ConfigFile cfg = openConfigFile(scratch.name("t.cfg"));
    check(static_cast<bool>(cfg.file), "the scratch configuration cannot be opened");
    try {
      readConfig(run, cfg.file.get());
    } catch (const TextFailure& failure) {
      checkFailure(failure);
      failed = true;
    }
  }
  check(run.Default >= 1 && run.Shift >= 1, "a setting left its range");
  // A directory ends in a separator, "\\" or the "/" the systems take too.
  const auto separated = [](const std::string& dir) {
    return !dir.empty() && (dir.back() == '\\' || dir.back() == '/');
  };
  check(separated(run.PktPath), "PktPath does not end in a separator");
  check(separated(run.DataDir), "DataDir does not end in a separator");
  for (auto& [key, area] : run.AreaTable) checkArea(key, area);
  for (const MsgBaseSetting& base : run.MsgBase)
    check(!base.tag.empty() && !base.path.empty(), "a message base without a tag or a path");

  // The same bytes as crashmail's configuration: every area it gives names a
  // base.
  std::vector<MsgBaseSetting> areas;
  std::vector<PrefsFinding> prefsFindings;
  crashmailAreas(std::string_view(reinterpret_cast<const char*>(data), size), 1, &areas,
                 &prefsFindings);
  for (const MsgBaseSetting& base : areas)
    check(!base.tag.empty() && !base.path.empty(), "a crashmail area without a tag or a path");

  // The check of -t reads the same lines as the run up to where the run
  // stopped, and keeps no more findings than it lists.
  RunState judged;
  judged.console = sink();
  judged.errors = sink();
  ConfigCheck findings;
  {
    ConfigFile cfg = openConfigFile(scratch.name("t.cfg"));
    check(static_cast<bool>(cfg.file), "the scratch configuration cannot be opened");
    readConfig(judged, cfg.file.get(), &findings);
  }
  check(findings.findings.size() <= kListedFindings, "more findings kept than listed");
  check(findings.unlisted == 0 || findings.findings.size() == kListedFindings,
        "findings counted before the list was full");
  int previous = 1;
  for (const ConfigFinding& f : findings.findings) {
    check(f.line >= previous, "findings out of line order");
    check(!f.text.empty(), "a finding without a text");
    previous = f.line;
  }
  if (!failed) {
    check(judged.Shift == run.Shift && judged.Default == run.Default &&
              judged.KillPkt == run.KillPkt && judged.PktPath == run.PktPath &&
              judged.DataDir == run.DataDir && judged.Log == run.Log,
          "the check took a setting otherwise than the run");
    check(judged.AreaTable.size() == run.AreaTable.size(),
          "the check took the areas otherwise than the run");
  }

  const auto* end = static_cast<const uint8_t*>(std::memchr(data, 0, size));
  const std::string line(reinterpret_cast<const char*>(data),
                         end != nullptr ? static_cast<std::size_t>(end - data) : size);
  try {
    std::string key;
    const Area area = parseAreaStatement(run, line.c_str(), &key);
    checkArea(key, area);
  } catch (const TextFailure& failure) {
    checkFailure(failure);
  }
  return 0;
}

}  // namespace linktrail::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  return linktrail::fuzz::fuzzOne(data, size);
}

#include "run/config_check.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "lib/file_system.h"
#include "lib/owned.h"
#include "lib/path.h"
#include "run/config_file.h"
#include "run/exit_status.h"
#include "run/msgbase_config.h"

namespace linktrail {

namespace {

std::string quoted(const std::string& name) {
  std::string text(1, '"');
  text.append(systemName(name.c_str())).push_back('"');
  return text;
}

// Lines ended by CR alone (an old Macintosh editor's) are read as one
// line: every statement after the first is lost without a word.
const char* lineEndProblem(const std::string& config) {
  bool notRegular = false;
  autoPtr<FILE> file(openRegularFile(config.c_str(), true, &notRegular));
  if (!file) return nullptr;
  bool cr = false;
  for (int c = std::fgetc(file.get()); c != EOF; c = std::fgetc(file.get())) {
    if (c == '\n') return nullptr;
    cr = cr || c == '\r';
  }
  return cr ? "the lines end in CR alone, so the file is read as one line" : nullptr;
}

class Problems {
 public:
  explicit Problems(std::vector<ConfigFinding>* out) : out_(out) {}

  void add(int line, const std::string& text) { out_->push_back({line, text}); }

  // A directory the run lists; false when it cannot be used at all.
  bool directory(const char* setting, const std::string& dir, int line) {
    const std::string what = std::string(setting) + " " + quoted(dir);
    const PathKind kind = pathKind(dir.c_str());
    if (kind == PathKind::kMissing) {
      add(line, what + " does not exist");
      return false;
    }
    // A name the system will not even look at is one it cannot list.
    if (kind == PathKind::kFile || (kind == PathKind::kOther && mayRead(dir.c_str()))) {
      add(line, what + " is not a directory");
      return false;
    }
    if (kind == PathKind::kOther || !mayRead(dir.c_str())) {
      add(line, what + " cannot be read");
      return false;
    }
    return true;
  }

  void writable(const std::string& what, const std::string& name, int line) {
    if (!mayWrite(name.c_str())) add(line, what + " cannot be written");
  }

 private:
  std::vector<ConfigFinding>* out_;
};

// What the settings read leave the run without: this node's address, and
// whatever the layers above check (`more`).
void settingFindings(const RunState& run, const ConfigCheck& check, const MoreFindings& more,
                     std::vector<ConfigFinding>* findings) {
  // The sample's 0/0 is there for the sysop to fill in.
  if (run.Address == NodeAddress{})
    findings->push_back({check.addressLine, check.addressLine != 0
                                                ? "Address 0/0 is no node's address; every "
                                                  "tree would be rooted at 0/0"
                                                : "no Address is set; every tree would be "
                                                  "rooted at 0/0"});
  if (more) more(run, check, findings);
}

}  // namespace

std::vector<ConfigFinding> checkPaths(const RunState& run, PathCheck how,
                                      const ConfigCheck* lines) {
  std::vector<ConfigFinding> found;
  Problems problems(&found);
  const bool thorough = how == PathCheck::kThorough;
  const std::string config = run.cfgFile.value_or("");
  if (pathKind(config.c_str()) != PathKind::kFile)
    problems.add(0, "the configuration file " + quoted(config) + " is not a regular file");

  const int pktPathLine = lines != nullptr ? lines->pktPathLine : 0;
  const int dataDirLine = lines != nullptr ? lines->dataDirLine : 0;
  if (thorough || !run.noScan) {
    if (problems.directory("PktPath", run.PktPath, pktPathLine) && thorough && run.KillPkt)
      problems.writable("PktPath " + quoted(run.PktPath) + " (KillPkt deletes the packets)",
                        run.PktPath, pktPathLine);
  }
  // The save pass writes the scan's bases there; clean and build read it.
  if (thorough || !run.noScan || run.doClean || run.buildMask) {
    if (problems.directory("DataDir", run.DataDir, dataDirLine) && thorough)
      problems.writable("DataDir " + quoted(run.DataDir), run.DataDir, dataDirLine);
  }
  if (!thorough) return found;
  checkMessageBases(run, &found);

  if (!run.Log.empty()) {
    const int logLine = lines != nullptr ? lines->logLine : 0;
    const std::string what = "Log " + quoted(run.Log);
    switch (pathKind(run.Log.c_str())) {
      case PathKind::kFile:
        problems.writable(what, run.Log, logLine);
        break;
      case PathKind::kMissing: {
        const std::string dir = directoryOf(run.Log);
        if (pathKind(dir.c_str()) != PathKind::kDirectory)
          problems.add(logLine, what + ": the directory " + quoted(dir) + " does not exist");
        else
          problems.writable(what + ": the directory " + quoted(dir), dir, logLine);
        break;
      }
      case PathKind::kDirectory:
      case PathKind::kOther:
        problems.add(logLine, what + " is not a file");
        break;
    }
  }
  if (pathKind(config.c_str()) == PathKind::kFile) {
    // New areas are appended to the file; the rewrite of dead areas writes
    // its new text and the backup beside it.
    problems.writable("the configuration file " + quoted(config), config, 0);
    const std::string dir = directoryOf(config);
    problems.writable("the directory " + quoted(dir) + " of the configuration file", dir, 0);
  }
  return found;
}

int testConfiguration(RunState& run, const MoreFindings& more) {
  const std::string config = run.cfgFile.value_or("");
  ConfigCheck check;
  std::string notRead;
  {
    ConfigFile opened = openConfigFile(config);
    if (!opened.file && opened.problem.empty()) {
      std::fprintf(run.console, "Error open cfg: %s\n", systemName(config.c_str()).c_str());
      std::fflush(run.console);
      return kExitCannotStart;
    }
    // A file that is not read is a finding of its own; the paths are
    // checked with the settings' defaults.
    if (opened.file) {
      readConfig(run, opened.file.get(), &check);
      if (const char* problem = lineEndProblem(config)) check.findings.push_back({0, problem});
    } else {
      notRead = opened.problem;
      check.findings.push_back({0, notRead});
    }
  }
  std::vector<ConfigFinding> findings = check.findings;
  for (ConfigFinding& f : checkPaths(run, PathCheck::kThorough, &check)) {
    // The open has told it already.
    if (f.line == 0 && f.text == notRead) continue;
    findings.push_back(std::move(f));
  }
  if (notRead.empty()) settingFindings(run, check, more, &findings);
  std::stable_sort(findings.begin(), findings.end(),
                   [](const ConfigFinding& a, const ConfigFinding& b) { return a.line < b.line; });

  // A file of garbage has a finding on every line: the first ones tell
  // what is wrong, the count how much.
  const std::size_t listed = std::min(findings.size(), kListedFindings);
  const std::size_t unlisted = findings.size() - listed + check.unlisted;
  const std::string shown = systemName(config.c_str());
  for (std::size_t i = 0; i < listed; ++i) {
    const ConfigFinding& f = findings[i];
    if (f.line > 0)
      std::fprintf(run.console, "%s:%d: %s\n", shown.c_str(), f.line, f.text.c_str());
    else
      std::fprintf(run.console, "%s: %s\n", shown.c_str(), f.text.c_str());
  }
  if (unlisted > 0)
    std::fprintf(run.console, "%s: %s more %s not listed\n", shown.c_str(),
                 std::to_string(unlisted).c_str(), unlisted == 1 ? "finding" : "findings");
  if (findings.empty()) std::fprintf(run.console, "%s: no findings\n", shown.c_str());
  std::fflush(run.console);
  return findings.empty() ? kExitDone : kExitConfigWrong;
}

}  // namespace linktrail

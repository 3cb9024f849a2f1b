#include "e2e.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace linktrail::e2e {

namespace {

std::string env(const char* name, const char* fallback = "") {
  const char* value = std::getenv(name);
  return value != nullptr ? value : fallback;
}

void removeTree(const std::string& path) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0) return;
  if (S_ISDIR(info.st_mode)) {
    ::chmod(path.c_str(), 0700);
    if (DIR* dir = ::opendir(path.c_str())) {
      while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") removeTree(path + "/" + name);
      }
      ::closedir(dir);
    }
    ::rmdir(path.c_str());
  } else {
    ::unlink(path.c_str());
  }
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

}  // namespace

Scratch::Scratch() {
  std::string pattern = env("TMPDIR", "/tmp") + "/linktrail-e2e-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  dir_ = pattern;
}

Scratch::~Scratch() {
  if (env("LINKTRAIL_KEEP").empty()) removeTree(dir_);
}

void Scratch::write(const std::string& relative, const std::string& bytes) const {
  std::ofstream out(path(relative), std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path(relative));
}

std::string Scratch::read(const std::string& relative) const {
  return slurp(path(relative));
}

bool Scratch::exists(const std::string& relative) const {
  struct stat info;
  return ::lstat(path(relative).c_str(), &info) == 0;
}

void Scratch::makeDir(const std::string& relative) const {
  ::mkdir(path(relative).c_str(), 0755);
}

std::vector<std::string> besideLockFile(std::vector<std::string> names) {
  if (build() == "posix") {
    names.emplace_back("LinktrailAlreadyRunned.lock");
    std::sort(names.begin(), names.end());
  }
  return names;
}

std::vector<std::string> Scratch::list(const std::string& relative) const {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(path(relative).c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

static std::vector<std::string> withRunner(const std::vector<std::string>& words) {
  std::vector<std::string> command;
  std::istringstream runner(env("LINKTRAIL_RUNNER"));
  for (std::string word; runner >> word;) command.push_back(word);
  command.insert(command.end(), words.begin(), words.end());
  return command;
}

int Scratch::start(const std::vector<std::string>& words) const {
  std::vector<std::string> command = withRunner(words);
  const pid_t child = ::fork();
  if (child == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    if (null < 0 || ::chdir(dir_.c_str()) != 0) ::_exit(127);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    std::vector<char*> argv;
    for (std::string& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  return child;
}

int Scratch::finish(int process) {
  int status = 0;
  if (process <= 0 || ::waitpid(process, &status, 0) != process) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

RunResult Scratch::run(const std::vector<std::string>& args) const {
  const std::string program = env("LINKTRAIL_PROGRAM");
  if (program.empty()) throw std::runtime_error("LINKTRAIL_PROGRAM is not set");
  std::vector<std::string> words = {program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<std::string> command = withRunner(words);

  const std::string outPath = dir_ + "/.stdout";
  const std::string errPath = dir_ + "/.stderr";
  const pid_t child = ::fork();
  if (child == 0) {
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int in = ::open("/dev/null", O_RDONLY);
    if (out < 0 || err < 0 || in < 0 || ::chdir(dir_.c_str()) != 0) ::_exit(127);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    std::vector<char*> argv;
    for (std::string& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  RunResult result;
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = slurp(outPath);
  result.err = slurp(errPath);
  ::unlink(outPath.c_str());
  ::unlink(errPath.c_str());
  return result;
}

std::string build() {
  return env("LINKTRAIL_BUILD", "posix");
}

std::string eol() {
  return build() == "win32" ? "\r\n" : "\n";
}

std::string lines(const std::string& text) {
  std::string result;
  for (char c : text) {
    if (c == '\n')
      result += eol();
    else
      result += c;
  }
  return result;
}

std::string maskDates(const std::string& text) {
  static const std::regex kDate(R"(\d\d\.\d\d\.\d{4}  \d\d:\d\d:\d\d)");
  return std::regex_replace(text, kDate, "<now>");
}

uint32_t today() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  ::localtime_r(&now, &parts);
  const int64_t year = parts.tm_year + 1900;
  const int64_t month = parts.tm_mon + 1;
  const int64_t a = (14 - month) / 12;
  const int64_t y = year + 4800 - a;
  const int64_t m = month + 12 * a - 3;
  return static_cast<uint32_t>(parts.tm_mday + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 +
                               y / 400 - 32045 - 1);
}

}  // namespace linktrail::e2e

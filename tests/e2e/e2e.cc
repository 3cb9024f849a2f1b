/*
 * Runs the program under test as a child process and shapes the texts its results are compared
 * with. The public run variants meet in the private run(), which forks through spawn(), reaps
 * through finish() and reads the output back from files in the scratch directory. A process from
 * start() runs beside the test with its output discarded, and its id must go to finish() to be
 * reaped. The text helpers branch on build(), so one expectation can serve several builds.
 */
#include "e2e.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace linktrail::e2e {

namespace {

// The fallback stands in only for an unset variable; one set to the empty string comes back empty.
std::string env(const char* name, const char* fallback = "") {
  const char* value = std::getenv(name);
  return value != nullptr ? value : fallback;
}

// The runner is split at white space, so "wine -x" gives two arguments, quotes have no effect, and
// an empty runner adds nothing.
std::vector<std::string> withRunner(const std::vector<std::string>& words) {
  std::vector<std::string> command;
  std::istringstream runner(env("LINKTRAIL_RUNNER"));
  for (std::string word; runner >> word;) command.push_back(word);
  command.insert(command.end(), words.begin(), words.end());
  return command;
}

// Starts the words (LINKTRAIL_RUNNER put in front) in `dir` without waiting:
// standard input from /dev/null, output and errors into the named files.
// asOwner: root's program gets none of the rights to pass over file modes
// (dropped from the bounding set, which an exec as root cannot restore; a
// process without the right to drop them has them not).
pid_t spawn(const std::string& dir, const std::vector<std::string>& words, const std::string& out,
            const std::string& err, bool asOwner = false) {
  std::vector<std::string> command = withRunner(words);
  const pid_t child = ::fork();
  if (child == 0) {
    if (asOwner)
      for (const int right : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
        ::prctl(PR_CAPBSET_DROP, right, 0, 0, 0);
    const int in = ::open("/dev/null", O_RDONLY);
    // Opened before chdir(), so relative output names are resolved against the caller's directory,
    // not `dir`.
    const int output = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int errors = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || output < 0 || errors < 0 || ::chdir(dir.c_str()) != 0) ::_exit(127);
    ::dup2(in, 0);
    ::dup2(output, 1);
    ::dup2(errors, 2);
    // The pointers refer into `command`, which must stay unchanged until execvp() has taken them;
    // the null ends the list.
    std::vector<char*> argv;
    for (std::string& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  // A failed fork() hands back -1, which finish() turns into status -1.
  return child;
}

}  // namespace

int Scratch::start(const std::vector<std::string>& words) const {
  return spawn(path().string(), words, "/dev/null", "/dev/null");
}

int Scratch::finish(int process) {
  int status = 0;
  // Ids of 0 or less are turned away first, because waitpid() would take them as a process group
  // or any child.
  if (process <= 0 || ::waitpid(process, &status, 0) != process) return -1;
  // A death by signal is told apart by the offset: SIGKILL, 9, gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

RunResult Scratch::run(const std::vector<std::string>& args) const {
  return run(args, false, 0);
}

RunResult Scratch::runAsOwner(const std::vector<std::string>& args) const {
  return run(args, true, 0);
}

RunResult Scratch::runAtMost(int seconds, const std::vector<std::string>& args) const {
  return run(args, false, seconds);
}

RunResult Scratch::run(const std::vector<std::string>& args, bool asOwner, int seconds) const {
  const std::string program = env("LINKTRAIL_PROGRAM");
  if (program.empty()) throw std::runtime_error("LINKTRAIL_PROGRAM is not set");
  std::vector<std::string> words = {program};
  words.insert(words.end(), args.begin(), args.end());
  RunResult result;
  const pid_t child =
      spawn(path().string(), words, path(".stdout").string(), path(".stderr").string(), asOwner);
  if (seconds > 0) {
    // The clock counts whole seconds and the test below is strict, so with 5 seconds the kill
    // comes between 5 and 6 seconds after the start.
    const std::time_t deadline = std::time(nullptr) + seconds;
    // Polled without reaping: finish() collects the status either way.
    siginfo_t info{};
    // WNOHANG leaves si_pid at 0 while the child still runs; WNOWAIT keeps an ended child for the
    // waitpid() in finish().
    while (child > 0 &&
           ::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0) {
      if (std::time(nullptr) > deadline) {
        ::kill(child, SIGKILL);
        break;
      }
      ::usleep(10000);
    }
  }
  result.status = finish(child);
  result.out = read(".stdout");
  result.err = read(".stderr");
  // The captures go once read, so that a listing of the scratch directory shows none of them.
  remove(".stdout");
  remove(".stderr");
  return result;
}

// Only the pointer to the name is kept, so the name must outlive this object; the old value is
// copied because setenv() may invalidate what getenv() returned.
EnvVar::EnvVar(const char* name, const std::string& value) : name_(name) {
  if (const char* old = std::getenv(name)) {
    had_ = true;
    old_ = old;
  }
  ::setenv(name, value.c_str(), 1);
}

EnvVar::~EnvVar() {
  if (had_)
    ::setenv(name_, old_.c_str(), 1);
  else
    ::unsetenv(name_);
}

std::string build() {
  return env("LINKTRAIL_BUILD", "posix");
}

std::string eol() {
  return build() == "win32" ? "\r\n" : "\n";
}

std::string reason(const std::string& posixText) {
  // The Win32 runtime opens no directory and calls that a denied access.
  if (build() == "win32" && posixText == "Is a directory") return "Permission denied";
  return posixText;
}

std::string neverFed(const std::string& key, const std::string& config) {
  return lines("Linktrail: area " + key + " has had no mail yet and is killed; its AREA line in " +
               config + " is commented out and comes back with its first mail\n");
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

// Sorted again after the insertion, so the order fits a sorted listing; on the other builds the
// names return in the order given.
std::vector<std::string> besideLockFile(std::vector<std::string> names) {
  if (build() == "posix") {
    names.emplace_back("LinktrailAlreadyRunned.lock");
    std::sort(names.begin(), names.end());
  }
  return names;
}

std::vector<std::string> besideDataLock(std::vector<std::string> names) {
  names.emplace_back("LinktrailData.lock");
  std::sort(names.begin(), names.end());
  return names;
}

std::string shown(std::string name) {
  if (build() == "posix")
    for (char& c : name)
      if (c == '\\') c = '/';
  return name;
}

std::string maskDates(const std::string& text) {
  static const std::regex kDate(R"(\d\d\.\d\d\.\d{4}  \d\d:\d\d:\d\d)");
  return std::regex_replace(text, kDate, "<now>");
}

// Line ends are converted last, over the whole text, so the optional area line gets them too.
std::string runLog(int32_t killedAreas) {
  std::string text = "--- <now> ---\n    Packets:     0  Messages:     0\n";
  if (killedAreas != 0)
    text += "    New areas:   0  Kill areas:   " + std::to_string(killedAreas) + "\n";
  return lines(text);
}

uint32_t today() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  ::localtime_r(&now, &parts);
  const int64_t year = parts.tm_year + 1900;
  const int64_t month = parts.tm_mon + 1;
  // Counts the year from March, which puts the leap day at its end: `a` is 1 for January and
  // February, otherwise 0. For 1 January 2000, a = 1, y = 6799 and m = 10, and the result is
  // 2451544, one less than the Julian day number.
  const int64_t a = (14 - month) / 12;
  const int64_t y = year + 4800 - a;
  const int64_t m = month + 12 * a - 3;
  return static_cast<uint32_t>(parts.tm_mday + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 +
                               y / 400 - 32045 - 1);
}

bool graphvizInstalled() {
  return build() != "win32" && std::system("command -v dot >/dev/null 2>&1") == 0;
}

}  // namespace linktrail::e2e

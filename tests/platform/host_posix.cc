/*
 * Runs the test program again as a child from the path that setProgram stored, so setProgram must
 * come before the first Helper, and collects the child's exit status once.
 */
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/host.h"

extern char** environ;

namespace linktrail::platform {

namespace {
std::string program;
}  // namespace

const char* build() {
  return LINKTRAIL_TEST_BUILD;
}

void setProgram(const char* argv0) {
  program = argv0;
}

std::string programPath() {
  return program;
}

unsigned long processId() {
  return static_cast<unsigned long>(::getpid());
}

Helper::Helper(const std::vector<std::string>& words) {
  std::vector<std::string> args = {program, "--helper"};
  args.insert(args.end(), words.begin(), words.end());
  std::vector<char*> argv;
  // These pointers lead into the strings of args, which must stay unchanged until posix_spawn
  // returns.
  for (std::string& word : args) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  started_ = ::posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ) == 0;
  process_ = child;
}

Helper::~Helper() {
  wait();
}

int Helper::wait() {
  if (!started_ || ended_) return status_;
  int status = 0;
  // A child ended by signal 9 gives 137 (128 + 9); a failed waitpid leaves -1.
  if (::waitpid(static_cast<pid_t>(process_), &status, 0) == static_cast<pid_t>(process_))
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // Later calls return the stored status, since a reaped process id may already belong to another
  // process.
  ended_ = true;
  return status_;
}

void binaryStandardStreams() {}

void makeHidden(const std::string& /*nativePath: a name that begins with "."*/) {}

}  // namespace linktrail::platform

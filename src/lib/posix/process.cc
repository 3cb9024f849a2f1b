// Child programs on POSIX: posix_spawnp with the argument vector, the
// caller's files as standard input and output and a pipe as standard error;
// no other descriptor of ours reaches the child.
#include "lib/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "lib/kill_after.h"

namespace linktrail {

namespace {

constexpr std::size_t kKeptErrors = std::size_t{64} * 1024;

// The file actions of a child: its three standard handles, nothing else.
class ChildFiles {
 public:
  ChildFiles(int input, int output, int errors) {
    ::posix_spawn_file_actions_init(&actions_);
    ::posix_spawn_file_actions_adddup2(&actions_, input, 0);
    ::posix_spawn_file_actions_adddup2(&actions_, output, 1);
    ::posix_spawn_file_actions_adddup2(&actions_, errors, 2);
    // The log, the packets and whatever else is open here, whether opened
    // close-on-exec or not.
    ::posix_spawn_file_actions_addclosefrom_np(&actions_, 3);
  }
  ~ChildFiles() { ::posix_spawn_file_actions_destroy(&actions_); }
  ChildFiles(const ChildFiles&) = delete;
  ChildFiles& operator=(const ChildFiles&) = delete;
  const posix_spawn_file_actions_t* get() const { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

}  // namespace

Result<ProcessEnd> runProcess(const std::vector<std::string>& args, FILE* input, FILE* output,
                              int seconds) {
  if (args.empty()) return Status::systemError("", EINVAL);
  const std::string& name = args.front();
  std::fflush(input);
  if (std::fflush(output) != 0) return Status::lastSystemError(name);
  int errors[2];
  if (::pipe2(errors, O_CLOEXEC) != 0) return Status::lastSystemError(name);
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  std::vector<std::string> words = args;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  int failed = 0;
  {
    const ChildFiles files(::fileno(input), ::fileno(output), errors[1]);
    failed = ::posix_spawnp(&child, name.c_str(), files.get(), nullptr, argv.data(), environ);
  }
  ::close(errors[1]);
  if (failed != 0) {
    ::close(errors[0]);
    return Status::systemError(name, failed);
  }
  ProcessEnd end;
  KillAfter limit(seconds, [child] { ::kill(child, SIGKILL); });
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(errors[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    const std::size_t room = kKeptErrors - std::min(end.errors.size(), kKeptErrors);
    end.errors.append(buffer, std::min(static_cast<std::size_t>(got), room));
  }
  ::close(errors[0]);
  end.timedOut = limit.done();
  int status = 0;
  while (::waitpid(child, &status, 0) < 0)
    if (errno != EINTR) return Status::lastSystemError(name);
  end.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return end;
}

}  // namespace linktrail

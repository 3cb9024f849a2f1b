// Child programs on OS/2: the runtime's spawnvp with the argument vector.
// A child gets its parent's standard handles, so the caller's files and the
// pipe of its errors take their places for the moment of the start, and the
// program's own come back right after.
#include "lib/process.h"

#include <os2api.h>

#include <algorithm>
#include <cerrno>
#include <mutex>

#include "lib/kill_after.h"

namespace linktrail {

namespace {

constexpr std::size_t kKeptErrors = std::size_t{64} * 1024;

// The standard handles of this program, put aside while a child's stand in
// their places, and back when it goes.
class StandardHandles {
 public:
  StandardHandles() {
    for (int h = 0; h < 3; ++h) saved_[h] = os2_dup(h);
  }
  ~StandardHandles() {
    for (int h = 0; h < 3; ++h) {
      if (saved_[h] < 0) continue;
      os2_dup2(saved_[h], h);
      os2_close(saved_[h]);
    }
  }
  StandardHandles(const StandardHandles&) = delete;
  StandardHandles& operator=(const StandardHandles&) = delete;
  bool ok() const { return saved_[0] >= 0 && saved_[1] >= 0 && saved_[2] >= 0; }

 private:
  int saved_[3] = {-1, -1, -1};
};

}  // namespace

Result<ProcessEnd> runProcess(const std::vector<std::string>& args, FILE* input, FILE* output,
                              int seconds) {
  if (args.empty()) return Status::systemError("", EINVAL);
  // The child takes its handles from this process's standard ones, which
  // are moved for the start: one child is started at a time.
  static std::mutex starting;
  const std::lock_guard<std::mutex> one(starting);
  const std::string& name = args.front();
  std::fflush(input);
  if (std::fflush(output) != 0) return Status::lastSystemError(name);
  // What this program wrote to its console is out before the handles move.
  std::fflush(stdout);
  std::fflush(stderr);
  int errors[2];
  if (os2_pipe(errors) != 0) return Status::lastSystemError(name);
  std::vector<const char*> argv;
  argv.reserve(args.size() + 1);
  for (const std::string& word : args) argv.push_back(word.c_str());
  argv.push_back(nullptr);
  int child = -1;
  int failed = 0;
  {
    const StandardHandles kept;
    const bool placed = kept.ok() && os2_dup2(os2_fileno(input), 0) >= 0 &&
                        os2_dup2(os2_fileno(output), 1) >= 0 && os2_dup2(errors[1], 2) >= 0;
    if (placed) child = os2_spawnvp(OS2_P_NOWAIT, name.c_str(), argv.data());
    if (child < 0) failed = errno;
  }
  os2_close(errors[1]);
  if (child < 0) {
    os2_close(errors[0]);
    return Status::systemError(name, failed);
  }
  ProcessEnd end;
  KillAfter limit(seconds, [child] { os2_kill(child); });
  char buffer[4096];
  for (int got = 0; (got = os2_read(errors[0], buffer, sizeof buffer)) > 0;) {
    const std::size_t room = kKeptErrors - std::min(end.errors.size(), kKeptErrors);
    end.errors.append(buffer, std::min(static_cast<std::size_t>(got), room));
  }
  os2_close(errors[0]);
  end.timedOut = limit.done();
  if (os2_cwait(&end.status, child) < 0) return Status::lastSystemError(name);
  return end;
}

}  // namespace linktrail

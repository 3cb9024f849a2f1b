// The emulated system's C runtime for child programs: pipes, duplicated
// handles and spawnvp. The emulated system's programs are the host's, found
// in the host's search path; a child gets the handles 0, 1 and 2 its parent
// has when it starts, and every other handle not opened close-on-exec.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "os2api.h"

int os2_pipe(int handles[2]) {
  return ::pipe(handles);
}

int os2_dup(int handle) {
  return ::dup(handle);
}

int os2_dup2(int handle, int target) {
  return ::dup2(handle, target);
}

int os2_read(int handle, void* buffer, unsigned size) {
  ssize_t got = 0;
  do {
    got = ::read(handle, buffer, size);
  } while (got < 0 && errno == EINTR);
  return static_cast<int>(got);
}

int os2_spawnvp(int mode, const char* name, const char* const argv[]) {
  if (mode != OS2_P_NOWAIT) {
    errno = EINVAL;
    return -1;
  }
  pid_t child = 0;
  const int failed =
      ::posix_spawnp(&child, name, nullptr, nullptr, const_cast<char* const*>(argv), environ);
  if (failed != 0) {
    errno = failed;
    return -1;
  }
  return static_cast<int>(child);
}

int os2_kill(int child) {
  return ::kill(static_cast<pid_t>(child), SIGKILL);
}

int os2_cwait(int* exitCode, int child) {
  int status = 0;
  pid_t ended = 0;
  do {
    ended = ::waitpid(static_cast<pid_t>(child), &status, 0);
  } while (ended < 0 && errno == EINTR);
  if (ended < 0) return -1;
  *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return static_cast<int>(ended);
}

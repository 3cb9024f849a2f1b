// The named manual-reset event on POSIX: a file in /tmp whose first byte is
// '1' while the event is posted. A waiter looks at it every few
// milliseconds: the program itself never waits on an event.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "lib/mutex_sem.h"
#include "lib/posix/semaphore_file.h"

namespace linktrail {

EventSem::EventSem(const char* name, bool /*shared: always system-wide here*/) : errNo(0) {
  const std::string path = semaphoreFile(name, ".event");
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd >= 0) static_cast<void>(::fchmod(fd, 0666));
  if (fd < 0) errorNo = errno;
  handle = fd;
}

void EventSem::closeHandle() {
  errorNo = ::close(static_cast<int>(handle)) == 0 ? 0 : errno;
}

SemChange EventSem::post() {
  if (handle == -1) return SemChange::kFailed;
  const bool done = ::pwrite(static_cast<int>(handle), "1", 1, 0) == 1;
  errorNo = done ? 0 : errno;
  return done ? SemChange::kDone : SemChange::kFailed;
}

SemChange EventSem::reset() {
  if (handle == -1) return SemChange::kFailed;
  const bool done = ::pwrite(static_cast<int>(handle), "0", 1, 0) == 1;
  errorNo = done ? 0 : errno;
  return done ? SemChange::kDone : SemChange::kFailed;
}

EventWait EventSem::wait(int32_t timeoutMs) {
  if (handle == -1) return EventWait::kFailed;
  const long long deadline = nowMs() + timeoutMs;
  for (;;) {
    char state = 0;
    const ssize_t got = ::pread(static_cast<int>(handle), &state, 1, 0);
    if (got < 0) {
      errorNo = errno;
      return EventWait::kFailed;
    }
    if (got == 1 && state == '1') {
      errorNo = 0;
      return EventWait::kPosted;
    }
    if (timeoutMs >= 0 && nowMs() >= deadline) {
      errorNo = ETIMEDOUT;
      return EventWait::kTimedOut;
    }
    pauseMs(5);
  }
}

}  // namespace linktrail

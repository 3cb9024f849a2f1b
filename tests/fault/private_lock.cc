// The fault tests start the programs several hundred times; the POSIX
// program's single-instance lock is machine-wide, so a run of any other copy
// on the machine would make one of them wait and give up. Where the tests may
// make a private mount namespace (as root), their programs get a lock file of
// their own, bound over the shared one in that namespace only.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

struct PrivateLock {
  PrivateLock() {
    if (::getuid() != 0) return;
    const std::string shared = "/tmp/LinktrailAlreadyRunned.lock";
    char own[] = "/tmp/linktrail-fault-lock-XXXXXX";
    const int fd = ::mkstemp(own);
    if (fd < 0) return;
    ::close(fd);
    const int target = ::open(shared.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (target >= 0) ::close(target);
    if (::unshare(CLONE_NEWNS) == 0 &&
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0)
      ::mount(own, shared.c_str(), nullptr, MS_BIND, nullptr);
    // The bound file stays in use until the namespace ends; its name can go.
    ::unlink(own);
  }
} privateLock;

}  // namespace

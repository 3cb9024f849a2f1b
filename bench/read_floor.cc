// The physical floor of reading an inbound: lists DIR, and for every *.pkt
// opens it, reads it whole with one read into a reused buffer and closes it.
// Nothing is looked at; the byte count is printed so the reads cannot vanish.
//
//   linktrail-read-floor DIR
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: linktrail-read-floor DIR\n", stderr);
    return 2;
  }
  const std::string dir = argv[1];
  DIR* handle = ::opendir(dir.c_str());
  if (handle == nullptr) {
    std::perror(dir.c_str());
    return 1;
  }
  std::vector<char> buffer;
  unsigned long long files = 0;
  unsigned long long bytes = 0;
  while (const dirent* entry = ::readdir(handle)) {
    const std::size_t length = std::strlen(entry->d_name);
    if (length < 4 || std::strcmp(entry->d_name + length - 4, ".pkt") != 0) continue;
    const int fd = ::openat(::dirfd(handle), entry->d_name, O_RDONLY);
    if (fd < 0) continue;
    struct stat info;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
      const std::size_t size = static_cast<std::size_t>(info.st_size);
      if (buffer.size() < size + 1) buffer.resize(size + 1);
      const ssize_t got = ::read(fd, buffer.data(), size + 1);
      if (got > 0) bytes += static_cast<unsigned long long>(got);
      ++files;
    }
    ::close(fd);
  }
  ::closedir(handle);
  std::printf("%llu files, %llu bytes\n", files, bytes);
  return 0;
}

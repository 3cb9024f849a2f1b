// The physical floor of reading an inbound: lists DIR, and for every *.pkt
// opens it, reads it whole with one read into a reused buffer and closes it.
// Nothing is looked at; the byte count is printed so the reads cannot vanish.
// With --threads N the listed packets are shared out among N threads, each
// taking the next unread one: the parallel limit of reading on this machine.
//
//   linktrail-read-floor [--threads N] DIR
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Totals {
  unsigned long long files = 0;
  unsigned long long bytes = 0;
};

// Reads names[next++] until none is left.
Totals readSome(int directory, const std::vector<std::string>& names, std::atomic<size_t>* next) {
  Totals totals;
  std::vector<char> buffer;
  for (std::size_t i = (*next)++; i < names.size(); i = (*next)++) {
    const int fd = ::openat(directory, names[i].c_str(), O_RDONLY);
    if (fd < 0) continue;
    struct stat info;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
      const std::size_t size = static_cast<std::size_t>(info.st_size);
      if (buffer.size() < size + 1) buffer.resize(size + 1);
      const ssize_t got = ::read(fd, buffer.data(), size + 1);
      if (got > 0) totals.bytes += static_cast<unsigned long long>(got);
      ++totals.files;
    }
    ::close(fd);
  }
  return totals;
}

}  // namespace

int main(int argc, char** argv) {
  int threads = 1;
  if (argc == 4 && std::strcmp(argv[1], "--threads") == 0) {
    threads = std::atoi(argv[2]);
    argv += 2;
    argc -= 2;
  }
  if (argc != 2 || threads < 1) {
    std::fputs("usage: linktrail-read-floor [--threads N] DIR\n", stderr);
    return 2;
  }
  const std::string dir = argv[1];
  DIR* handle = ::opendir(dir.c_str());
  if (handle == nullptr) {
    std::perror(dir.c_str());
    return 1;
  }
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(handle)) {
    const std::size_t length = std::strlen(entry->d_name);
    if (length >= 4 && std::strcmp(entry->d_name + length - 4, ".pkt") == 0)
      names.emplace_back(entry->d_name);
  }
  std::atomic<std::size_t> next{0};
  std::vector<Totals> totals(static_cast<std::size_t>(threads));
  std::vector<std::thread> helpers;
  for (int t = 1; t < threads; ++t)
    helpers.emplace_back(
        [&, t] { totals[static_cast<std::size_t>(t)] = readSome(::dirfd(handle), names, &next); });
  totals[0] = readSome(::dirfd(handle), names, &next);
  for (std::thread& helper : helpers) helper.join();
  ::closedir(handle);
  Totals sum;
  for (const Totals& part : totals) {
    sum.files += part.files;
    sum.bytes += part.bytes;
  }
  std::printf("%llu files, %llu bytes\n", sum.files, sum.bytes);
  return 0;
}

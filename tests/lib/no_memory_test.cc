// Exhausted memory, made real in a child process: its address space is
// capped and the heap used up, so that every allocation of the library
// fails. The string classes then raise code 3 and keep their text, and an
// exception's message degrades to its fixed text.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "lib/ox_except.h"
#include "lib/str.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define LINKTRAIL_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define LINKTRAIL_SANITIZED 1
#endif
#endif

namespace linktrail {
namespace {

// The blocks taken, chained through their first bytes and never freed. Seen
// from outside, so that the compiler cannot leave the allocations out.
void* volatile heldBlocks = nullptr;

void holdAll(std::size_t size) {
  while (void* block = std::malloc(size)) {
    void* chain = heldBlocks;
    std::memcpy(block, &chain, sizeof chain);
    heldBlocks = block;
  }
}

// Takes every block the heap still gives, from large to single bytes. The
// small sizes are taken one size class after another: freed blocks the parent
// left in the per-size caches are only given out for their own size.
void exhaustHeap() {
  rlimit cap{0, 0};
  ::getrlimit(RLIMIT_AS, &cap);
  cap.rlim_cur = 0;  // below what the process uses: no mapping grows any more
  ::setrlimit(RLIMIT_AS, &cap);
  for (std::size_t size : {std::size_t{1} << 20, std::size_t{1} << 16, std::size_t{4096}})
    holdAll(size);
  for (std::size_t size = 1032; size >= sizeof(void*); size -= 8) holdAll(size);
}

// Runs in the child: "" when every check held, else the failed ones.
const char* checkWithoutMemory() {
  static char failed[512];
  auto fail = [](const char* what) {
    std::strncat(failed, what, sizeof failed - std::strlen(failed) - 1);
  };
  Str text("abc");
  DosStr path("dir");
  exhaustHeap();
  void* volatile probe = std::malloc(1);
  if (probe != nullptr) return "the heap could not be exhausted\n";

  try {
    text += "d";
    fail("+= raised nothing\n");
  } catch (oxExcStr& e) {
    if (e.errorCode() != noMemory) fail("+= raised another code\n");
  }
  try {
    text = "xyz";
    fail("= raised nothing\n");
  } catch (oxExcStr& e) {
    if (e.errorCode() != noMemory) fail("= raised another code\n");
  }
  if (std::strcmp(text.c_str(), "abc") != 0) fail("the target lost its text\n");
  try {
    path.addSlash();
    fail("addSlash raised nothing\n");
  } catch (oxExcStr& e) {
    if (std::strcmp(e.message(), "oxExcStr: Not enough memory") != 0)
      fail("addSlash raised another text\n");
  }
  if (std::strcmp(path.c_str(), "dir") != 0) fail("addSlash changed the path\n");

  oxExcept failure("read", "x", "y");  // the copies of the texts fail: null
  if (std::strcmp(failure.message(), "oxExcept error: no memory") != 0)
    fail("message without memory\n");
  return failed;
}

TEST(NoMemory, StringsRaiseCodeThreeAndKeepTheirText) {
#if defined(LINKTRAIL_SANITIZED)
  GTEST_SKIP() << "the sanitizer's allocator reserves its memory up front";
#endif
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const char* failed = checkWithoutMemory();
    const ssize_t written = ::write(report[1], failed, std::strlen(failed));
    ::_exit(written < 0 ? 2 : 0);
  }
  ::close(report[1]);
  std::string failed;
  char buffer[256];
  for (ssize_t got; (got = ::read(report[0], buffer, sizeof buffer)) > 0;)
    failed.append(buffer, static_cast<std::size_t>(got));
  ::close(report[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(failed, "");
}

}  // namespace
}  // namespace linktrail

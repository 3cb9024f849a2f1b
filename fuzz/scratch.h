// A scratch directory for one fuzzing process: the packet, data and
// configuration files of the run state live there, so that nothing a fuzzed
// input names can reach a file outside it. Made under TMPDIR on first use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace linktrail::fuzz {

class Scratch {
 public:
  Scratch();
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  // The directory in the program's convention, ending in "\".
  const std::string& dir() const { return dir_; }
  // A file in it, as the program names it.
  std::string name(const std::string& file) const { return dir_ + file; }

  void write(const std::string& file, const void* data, std::size_t size) const;
  void write(const std::string& file, const std::string& bytes) const {
    write(file, bytes.data(), bytes.size());
  }
  std::string read(const std::string& file) const;  // empty when missing
  void remove(const std::string& file) const;

  // A stream that swallows everything (console and error stream of a run).
  FILE* sink() const { return sink_; }

 private:
  std::string root_;  // as the system names it
  std::string dir_;
  FILE* sink_ = nullptr;
};

// Ends the process with a message when a property of the code does not hold;
// libFuzzer then keeps the input that broke it.
[[noreturn]] void fail(const char* what);
inline void check(bool holds, const char* what) {
  if (!holds) fail(what);
}

}  // namespace linktrail::fuzz

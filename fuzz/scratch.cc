/*
 * Makes one uniquely named directory per object and does plain host file I/O in it through root_,
 * while dir_ is the same path ending in a backslash, for the code under test. Setup and write
 * errors throw; clean-up errors are dropped. A broken property ends in fail, which aborts the
 * process.
 */
#include "scratch.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace linktrail::fuzz {

Scratch::Scratch() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/linktrail-fuzz-XXXXXX";
  // mkdtemp overwrites the six X's in place, so root_ may be copied from pattern only afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
  dir_ = root_ + "\\";
  sink_ = std::fopen("/dev/null", "w");
  if (sink_ == nullptr) throw std::runtime_error("cannot open /dev/null");
}

Scratch::~Scratch() {
  std::fclose(sink_);
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

void Scratch::write(const std::string& file, const void* data, std::size_t size) const {
  std::ofstream out(root_ + "/" + file, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out) throw std::runtime_error("cannot write " + file);
}

std::string Scratch::read(const std::string& file) const {
  std::ifstream in(root_ + "/" + file, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void Scratch::remove(const std::string& file) const {
  std::error_code ignored;
  std::filesystem::remove(root_ + "/" + file, ignored);
}

void fail(const char* what) {
  std::fprintf(stderr, "property broken: %s\n", what);
  std::fflush(stderr);
  std::abort();
}

}  // namespace linktrail::fuzz

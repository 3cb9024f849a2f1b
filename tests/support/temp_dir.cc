#include "support/temp_dir.h"

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace linktrail::test {

TempDir::TempDir() {
  std::random_device random;
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    root_ = base / ("linktrail-unit-" + std::to_string(random()));
    if (std::filesystem::create_directory(root_)) return;
  }
  throw std::runtime_error("cannot make a scratch directory");
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

std::string TempDir::dir() const {
  return root_.string() + "\\";
}

std::string TempDir::name(const std::string& relative) const {
  return dir() + relative;
}

void TempDir::write(const std::string& relative, const std::string& bytes) const {
  std::ofstream out(path(relative), std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + relative);
}

std::string TempDir::read(const std::string& relative) const {
  std::ifstream in(path(relative), std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

bool TempDir::exists(const std::string& relative) const {
  return std::filesystem::exists(path(relative));
}

}  // namespace linktrail::test

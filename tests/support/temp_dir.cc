/*
 * Makes a directory with a random name and takes it away again with the object. The constructor
 * either leaves path_ naming a new directory or throws, and the other methods join their relative
 * names to it. Writing, dating and making directories throw on failure, so a test's setup cannot
 * fail unnoticed there, while exists, remove and list pass an error code and stay quiet about a
 * missing entry.
 */
#include "support/temp_dir.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace linktrail::test {

TempDir::TempDir() {
  std::random_device seed;
  std::mt19937_64 random(seed());
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
    const std::filesystem::path candidate = base / ("linktrail-test-" + std::to_string(random()));
    // False means the name is taken already, so another is drawn; other failures throw from here.
    if (std::filesystem::create_directory(candidate)) path_ = candidate;
  }
  if (path_.empty()) throw std::runtime_error("cannot make a scratch directory");
}

TempDir::~TempDir() {
  const char* keep = std::getenv("LINKTRAIL_KEEP");
  if (keep != nullptr && *keep != '\0') return;
  std::error_code ignored;
  // An entry without owner rights could stop remove_all, so they are added first.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored))
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void TempDir::write(const std::string& relative, const std::string& bytes) const {
  write(relative, bytes.data(), bytes.size());
}

void TempDir::write(const std::string& relative, const void* data, std::size_t size) const {
  std::ofstream out(path(relative), std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out) throw std::runtime_error("cannot write " + path(relative).string());
}

std::string TempDir::read(const std::string& relative) const {
  std::ifstream in(path(relative), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool TempDir::exists(const std::string& relative) const {
  std::error_code ignored;
  // The link itself is looked at, so one whose target is missing still counts.
  return std::filesystem::exists(std::filesystem::symlink_status(path(relative), ignored));
}

void TempDir::setAge(const std::string& relative, long seconds) const {
  // An age of -60 dates the file one minute ahead.
  std::filesystem::last_write_time(path(relative), std::filesystem::file_time_type::clock::now() -
                                                       std::chrono::seconds(seconds));
}

void TempDir::makeDir(const std::string& relative) const {
  std::filesystem::create_directory(path(relative));
}

void TempDir::remove(const std::string& relative) const {
  std::error_code ignored;
  std::filesystem::remove(path(relative), ignored);
}

std::vector<std::string> TempDir::list(const std::string& relative) const {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(path(relative), ignored))
    names.push_back(entry.path().filename().string());
  // A directory iterator gives its entries in no fixed order.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace linktrail::test

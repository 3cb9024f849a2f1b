#include "views/pictures.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <system_error>
#include <thread>
#include <utility>

#include "base/file_names.h"
#include "lib/file_system.h"
#include "lib/owned.h"
#include "lib/process.h"

namespace linktrail {

namespace {

// FNV-1a: the cache needs a hash that is the same on every build and run.
uint64_t textHash(const std::string& text) {
  uint64_t hash = 14695981039346656037ull;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

// The whole of a regular file, or nothing when it cannot be read.
std::optional<std::string> fileText(const std::string& name) {
  bool notRegular = false;
  autoPtr<FILE> file(openRegularFile(name.c_str(), false, &notRegular));
  if (!file) return std::nullopt;
  std::string text;
  char buffer[65536];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) text.append(buffer, got);
  if (std::ferror(file.get()) != 0) return std::nullopt;
  return text;
}

// Copies the old picture into the new one's file; false when it could not.
bool copyInto(const std::string& from, FILE* to) {
  const std::optional<std::string> text = fileText(from);
  return text && !text->empty() && std::fwrite(text->data(), 1, text->size(), to) == text->size();
}

Picture drawOne(const PictureJob& job, const PictureCache* cache, int seconds) {
  Picture result;
  const std::string kept = cache != nullptr ? cache->find(job.graphText) : std::string();
  // The area's own picture of the page before is already the new one.
  if (kept == job.picture) {
    result.end = Picture::End::kInPlace;
    return result;
  }
  // A link planted under the graph's name meanwhile is not followed: its
  // target would end up drawn on the page.
  bool notRegular = false;
  autoPtr<FILE> in(openRegularFile(job.graphFile.c_str(), false, &notRegular));
  if (!in) return result;
  NewFile svg(job.picture, viewTempFileName(job.picture), "wb");
  if (!svg) {
    result.end = Picture::End::kUnwritten;
    result.file.emplace(std::move(svg));
    return result;
  }
  if (!kept.empty() && copyInto(kept, svg.get())) {
    result.end = Picture::End::kKept;
    result.file.emplace(std::move(svg));
    return result;
  }
  // dot reads the graph on its standard input and writes the SVG on its
  // standard output into the new file; no shell or name of ours between.
  const Result<ProcessEnd> drawn = runProcess({"dot", "-Tsvg"}, in.get(), svg.get(), seconds);
  if (drawn.ok() && drawn.value().timedOut) {
    result.end = Picture::End::kTooLong;
    return result;
  }
  if (!drawn.ok() || drawn.value().status != 0) return result;
  // No bytes are no picture: a dot that cannot reach its standard output
  // (as a host program Wine starts for the Win32 build) still ends with 0.
  if (openFileSize(svg.get()) <= 0) return result;
  result.end = Picture::End::kDrawn;
  result.file.emplace(std::move(svg));
  return result;
}

}  // namespace

PictureCache::PictureCache(const std::string& dir) : dir_(dir) {
  for (const std::string& name : findFiles(dir.c_str(), "area-*.dot")) {
    const std::string number = name.substr(0, name.size() - 4);
    bool notRegular = false;
    if (!autoPtr<FILE>(openRegularFile((dir + number + ".svg").c_str(), false, &notRegular)))
      continue;
    if (const std::optional<std::string> text = fileText(dir + name))
      numbers_.emplace(textHash(*text), number);
  }
}

std::string PictureCache::find(const std::string& graphText) const {
  const auto [first, last] = numbers_.equal_range(textHash(graphText));
  for (auto it = first; it != last; ++it) {
    // The hash finds it, the text decides: the old graph must be this one.
    const std::optional<std::string> text = fileText(dir_ + it->second + ".dot");
    if (text && *text == graphText) return dir_ + it->second + ".svg";
  }
  return {};
}

std::vector<Picture> drawPictures(const std::vector<PictureJob>& jobs, const PictureCache* cache,
                                  int threads, int seconds) {
  std::vector<Picture> pictures(jobs.size());
  // Each worker takes the next job by this counter and writes only that
  // job's result; the results are read after every worker is joined.
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i = next++; i < jobs.size(); i = next++)
      pictures[i] = drawOne(jobs[i], cache, seconds);
  };
  std::vector<std::thread> workers;
  const std::size_t wanted =
      std::min<std::size_t>(static_cast<std::size_t>(std::max(threads, 1)), jobs.size());
  for (std::size_t i = 1; i < wanted; ++i) {
    try {
      workers.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // the threads there are do the rest
    }
  }
  work();
  for (std::thread& worker : workers) worker.join();
  return pictures;
}

}  // namespace linktrail

// The pictures of the route page: Graphviz's dot draws the DOT graphs of the
// areas side by side (DotJobs at once, each within DotSeconds), and a graph
// whose text is that of a picture the page already has keeps the picture:
// the page's own DOT and SVG files are the cache, looked up by the hash of
// the DOT text, so a page drawn again without new mail runs no dot at all.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "lib/new_file.h"

namespace linktrail {

// A picture to draw: the DOT file written for the page (under its
// temporary name), its text, and the SVG's name beside the page.
struct PictureJob {
  std::string graphFile;
  std::string graphText;
  std::string picture;
};

struct Picture {
  enum class End {
    kDrawn,     // by dot
    kKept,      // the picture of the same graph on the page before, copied
    kInPlace,   // the same, under the picture's own name: left as it is
    kNoDot,     // dot missing, failed or drew nothing
    kTooLong,   // dot stopped by the time limit
    kUnwritten  // the picture's new file could not be made or written
  };
  End end = End::kNoDot;
  std::optional<NewFile> file;  // kDrawn, kKept and kUnwritten: the picture's new file
};

// The pictures of the page in a directory (ending in "\" or "/"), by the
// hash of their DOT text: every "area-N.dot" there with its "area-N.svg",
// both regular files, not links.
class PictureCache {
 public:
  explicit PictureCache(const std::string& dir);
  // The SVG file of a picture drawn from exactly `graphText`, or empty.
  std::string find(const std::string& graphText) const;

 private:
  std::string dir_;
  std::unordered_multimap<uint64_t, std::string> numbers_;  // hash -> "area-N"
};

// Draws or keeps (with a cache) the pictures of `jobs` with `threads` at
// once (at least one), each dot stopped after `seconds` (0: no limit); the
// results in the order of the jobs.
std::vector<Picture> drawPictures(const std::vector<PictureJob>& jobs, const PictureCache* cache,
                                  int threads, int seconds);

}  // namespace linktrail

// The run's table of echo areas, keyed by area key (the echo tag in capitals)
// and ordered by plain byte comparison. Entries are only ever added: the first
// Area for a key stays.
#pragma once

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>

#include "base/area.h"

namespace linktrail {

class AreaTable {
 public:
  using Map = std::map<std::string, Area>;

  AreaTable() = default;
  AreaTable(const AreaTable& other) : areas_(other.areas_) { index(); }
  AreaTable& operator=(const AreaTable& other) {
    areas_ = other.areas_;
    index();
    return *this;
  }
  AreaTable(AreaTable&&) = default;  // the nodes move, so the index stays true
  AreaTable& operator=(AreaTable&&) = default;

  // The area of that key, or null.
  Area* find(const std::string& key);
  // Adds the area unless the key is there already; the table's entry either way.
  Area& insert(const std::string& key, const Area& area);
  // The key of another area whose files have the same names as those of
  // `key` (R50/SYSOP and R50.SYSOP), or null. The callers keep such a key out
  // of the table: two areas never share a base.
  const std::string* sameFile(const std::string& key) const;

  Map::iterator begin() { return areas_.begin(); }
  Map::iterator end() { return areas_.end(); }
  std::size_t size() const { return areas_.size(); }

  // The save pass: "Save  ptb files: ", one "." per changed area as its base
  // is written, then a line end; every piece flushed to `console`. The bases
  // are saved together (saveBases): one that cannot be saved keeps its
  // changed mark and goes to `failed` with the failure, and a failure to put
  // the new names on the disk goes to `unsynced`. true when every base was
  // saved and is on the disk.
  bool saveChanged(const std::string& dataDir, FILE* console,
                   const std::function<void(const Area&, const Status&)>& failed = {},
                   const std::function<void(const Status&)>& unsynced = {});

 private:
  void index();

  Map areas_;  // std::string compares as unsigned bytes, a prefix first
  // The scan looks up every message's area: by hash, not down the tree.
  std::unordered_map<std::string, Area*> byKey_;
  std::unordered_map<std::string, std::string> byTag_;  // file stem to key
};

}  // namespace linktrail

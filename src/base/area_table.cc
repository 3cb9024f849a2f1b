/*
 * Keeps the areas in an ordered map with two hash indexes beside it: byKey_ points into the map's
 * nodes, byTag_ names the key that first took a file tag. insert fills all three, and index
 * rebuilds both hashes after a copy. saveChanged walks the map and hands the changed areas to
 * saveBases.
 */
#include "base/area_table.h"

#include <vector>

#include "base/file_names.h"

namespace linktrail {

Area* AreaTable::find(const std::string& key) {
  auto it = byKey_.find(key);
  return it == byKey_.end() ? nullptr : it->second;
}

Area& AreaTable::insert(const std::string& key, const Area& area) {
  const auto [it, added] = areas_.try_emplace(key, area);
  if (added) {
    // Map nodes keep their address when others are added, so the pointer stays good.
    byKey_.emplace(key, &it->second);
    byTag_.try_emplace(it->second.tag, key);
  }
  return it->second;
}

const std::string* AreaTable::sameFile(const std::string& key) const {
  const auto it = byTag_.find(fileTag(key));
  return it == byTag_.end() || it->second == key ? nullptr : &it->second;
}

void AreaTable::index() {
  // After an assignment the old pointers may lead to freed nodes, so none is kept.
  byKey_.clear();
  byTag_.clear();
  for (auto& [key, area] : areas_) {
    byKey_.emplace(key, &area);
    byTag_.try_emplace(area.tag, key);
  }
}

bool AreaTable::saveChanged(const std::string& dataDir, FILE* console,
                            const std::function<void(const Area&, const Status&)>& failed,
                            const std::function<void(const Status&)>& unsynced) {
  bool saved = true;
  std::fputs("Save  ptb files: ", console);
  std::fflush(console);
  std::vector<Area*> changed;
  for (auto& [key, area] : areas_)
    if (area.changed) changed.push_back(&area);
  const Status names = saveBases(
      dataDir, changed,
      [&](const Area& area, const Status& failure) {
        saved = false;
        if (failed) failed(area, failure);
      },
      [&](const Area&) {
        std::fputs(".", console);
        std::fflush(console);
      });
  if (!names.ok()) {
    saved = false;
    if (unsynced) unsynced(names);
  }
  std::fputs("\n", console);
  std::fflush(console);
  return saved;
}

}  // namespace linktrail

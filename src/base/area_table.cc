#include "base/area_table.h"

namespace linktrail {

Area* AreaTable::find(const std::string& key) {
  auto it = byKey_.find(key);
  return it == byKey_.end() ? nullptr : it->second;
}

Area& AreaTable::insert(const std::string& key, const Area& area) {
  const auto [it, added] = areas_.try_emplace(key, area);
  if (added) byKey_.emplace(key, &it->second);
  return it->second;
}

void AreaTable::index() {
  byKey_.clear();
  for (auto& [key, area] : areas_) byKey_.emplace(key, &area);
}

void AreaTable::saveChanged(const std::string& dataDir, FILE* console) {
  std::fputs("Save  ptb files: ", console);
  std::fflush(console);
  for (auto& [key, area] : areas_) {
    if (!area.changed) continue;
    std::fputs(".", console);
    std::fflush(console);
    area.saveBase(dataDir);
  }
  std::fputs("\n", console);
  std::fflush(console);
}

}  // namespace linktrail

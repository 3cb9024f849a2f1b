#include "base/area_table.h"

namespace linktrail {

Area* AreaTable::find(const std::string& key) {
  auto it = areas_.find(key);
  return it == areas_.end() ? nullptr : &it->second;
}

Area& AreaTable::insert(const std::string& key, const Area& area) {
  return areas_.try_emplace(key, area).first->second;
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

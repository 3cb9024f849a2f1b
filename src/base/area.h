// One echo area: its file-name tag, keep time, own address and its path base,
// a `link` record for each hop of its routes in the order the hops were first
// seen. The base lives in DataDir + tag + ".ptb" as 20-byte little-endian
// records (base_file.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/hop_index.h"
#include "base/link.h"
#include "lib/status.h"

namespace linktrail {

class Area {
 public:
  Area() = default;
  explicit Area(int32_t keepDays) : keepDays(keepDays) {}

  // Replaces records with the content of the base file and sets loaded (also
  // when the file is missing or too short to hold a record). A base that is
  // there but cannot be read is no empty base: readStatus says why, and
  // saveBase will not write over it.
  void loadBase(const std::string& dataDir);
  // Writes records to the base file beside the old one and puts it in its
  // place; clears changed only when the new base is safely on disk. The
  // failure, the old file as it was, when it could not be written.
  Status saveBase(const std::string& dataDir);
  // Loads the base if needed, drops the records not seen for more than
  // keepDays days and saves what stays (nothing is saved for an empty base);
  // the failure of saveBase.
  Status purgeOld(const std::string& dataDir, uint32_t runDay);

  std::string tag;        // area key with "/" turned into "."
  int32_t keepDays = 30;  // the Default setting unless the statement says
  std::vector<link> records;
  HopIndex hopIndex;  // the record search of the scan
  bool loaded = false;
  bool changed = false;
  Status readStatus;    // why the base file could not be read; ok when it was
  int32_t ownNet = 0;   // 0: the net of the Address setting
  int32_t ownNode = 0;  // 0: the node of the Address setting
};

}  // namespace linktrail

// One echo area: its file-name tag, keep time, own address and its path base,
// a `link` record for each hop of its routes in the order the hops were first
// seen. The base lives in DataDir + tag + ".ptb" as 20-byte little-endian
// records (base_file.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/hop_index.h"
#include "base/link.h"
#include "base/node_address.h"
#include "lib/status.h"

namespace linktrail {

class Area {
 public:
  Area() = default;
  explicit Area(int32_t keepDays) : keepDays(keepDays) {}

  // Replaces records with the content of the base file and sets loaded (also
  // when the file is missing or too short to hold a record), and asStored when
  // the file held whole records only. A base that is
  // there but cannot be read is no empty base: readStatus says why, and
  // saveBase will not write over it.
  void loadBase(const std::string& dataDir);
  // Writes records to the base file beside the old one and puts it in its
  // place, as saveBases does for one area; clears changed only when the new
  // base took the old one's place. The failure, the old file as it was, when
  // it could not be written, or the failure to put its name on the disk.
  Status saveBase(const std::string& dataDir);
  // Gives the records back to the memory when they are the base file's (the
  // area loaded without failure and not changed since), so that a pass over
  // all areas holds one at a time; the next pass that needs them loads the
  // base again. An area whose records the file does not hold keeps them.
  void release();
  // Drops the records not seen for more than keepDays days before runDay.
  void dropOld(uint32_t runDay);
  // Loads the base if needed, drops the old records (dropOld) and saves what
  // stays (nothing is saved for an empty base); the failure of saveBase.
  Status purgeOld(const std::string& dataDir, uint32_t runDay);

  std::string tag;        // area key with "/" turned into "."
  int32_t keepDays = 30;  // the Default setting unless the statement says
  std::vector<link> records;
  HopIndex hopIndex;  // the record search of the scan
  bool loaded = false;
  bool changed = false;
  bool asStored = false;  // records are the base file's bytes, no more and no less
  Status readStatus;      // why the base file could not be read; ok when it was
  int32_t ownNet = 0;     // 0: the net of the Address setting
  int32_t ownNode = 0;    // 0: the node of the Address setting
  // The systems whose first hop into this node the scan recorded, in the
  // order it did; the scan turns them into events once its recorders are
  // done (only the area's recorder touches them until then).
  std::vector<NodeAddress> newFeeds;
};

// Saves the bases of `areas` (their files in dataDir) together: each written
// beside its old one (`writing` is told before each area, for the progress),
// the data of all on the disk at once, then each put in its old one's place
// and the new names put on the disk (CommitBatch, lib/file_system.h). An area
// whose base took the old one's place loses its changed mark; one whose base
// could not be saved goes to `failed` with the reason, its old file as it
// was. An area whose base took its place is asStored. The result is the failure to put the new
// names on the disk, after which the new bases are in place but not yet safe from a power loss.
Status saveBases(const std::string& dataDir, const std::vector<Area*>& areas,
                 const std::function<void(const Area&, const Status&)>& failed,
                 const std::function<void(const Area&)>& writing = {});

}  // namespace linktrail

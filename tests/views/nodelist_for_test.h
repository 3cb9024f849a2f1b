// A nodelist read from a text the way a run reads its file: the systems the
// views would show wanted first, then the text read as a stream.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "support/captured.h"
#include "views/nodelist.h"

namespace linktrail::test {

inline Status readNodelistText(Nodelist& list, const std::string& text,
                               const std::vector<NodeAddress>& wanted, NodeAddress own,
                               int32_t ownZone = 0) {
  for (const NodeAddress& address : wanted) list.want(address);
  FILE* file = streamOf(text);
  if (file == nullptr) return Status::failure("NODELIST", "no scratch stream");
  Status read = list.read(file, "NODELIST", own, ownZone);
  std::fclose(file);
  return read;
}

}  // namespace linktrail::test

// The rewrite of the configuration file, shared by the clean pass (dead areas
// commented out) and the scan (a killed area brought back): the new text is
// written beside the file under its "$$$" twin, the old text is kept under the
// "bak" name, and at every moment the configuration file holds either its old
// or its new text. A failed step is reported and never costs the file.
#pragma once

#include <cstdio>
#include <string>

#include "lib/file_system.h"
#include "run/run_state.h"

namespace linktrail {

// The comment the clean pass writes before an AREA line it comments out; the
// line itself follows with "; " before it.
inline constexpr char kAutokilledMark[] = "; Autokilled at ";
inline constexpr char kKilledLinePrefix[] = "; ";

// How the rewritten configuration takes the old one's place.
using ReplaceOperation = Status (*)(const char* from, const char* to);

// Writes the new text: each piece of the old text (as readRawPiece gives it,
// its own line end kept) goes to piece(), which writes what stands for it;
// finish() writes what is still held back at the end of the file.
class ConfigRewriter {
 public:
  virtual ~ConfigRewriter() = default;
  virtual void piece(FILE* out, const std::string& text) = 0;
  virtual void finish(FILE* /*out*/) {}
};

// Rewrites the configuration file the run read through `rewriter`. True when
// the new text took the file's place; otherwise the failure was reported
// (reportFileFailure) and the file holds its old text, or says where it is.
bool rewriteConfig(RunState& run, ConfigRewriter& rewriter, ReplaceOperation replace = replaceFile);

}  // namespace linktrail

#include "clean/auto_kill.h"

#include <cstdio>
#include <unordered_set>

#include "lib/date_time.h"
#include "run/area_statement.h"

namespace linktrail {

namespace {

// Every line of the file is looked up: by hash, so that the rewrite costs
// the same per line however many areas died.
using DeadSet = std::unordered_set<std::string>;

// Copies the configuration with the dead areas' lines commented out or
// dropped.
class DeadAreaRewriter : public ConfigRewriter {
 public:
  DeadAreaRewriter(RunState& run, const std::vector<std::string>& deadAreas)
      : run_(run), dead_(deadAreas.begin(), deadAreas.end()) {}

  void piece(FILE* out, const std::string& text) override {
    const std::string key = statementAreaKey(text.c_str());
    if (!key.empty() && dead_.contains(key)) {
      ++run_.killAreaCount;
      if (run_.NoComment) return;
      std::fprintf(out, "%s%s\n", kAutokilledMark, dateTimeText().c_str());
      std::fputs(kKilledLinePrefix, out);
    }
    // The piece keeps its own line end, or none on a last line without one.
    std::fwrite(text.data(), 1, text.size(), out);
  }

 private:
  RunState& run_;
  const DeadSet dead_;
};

}  // namespace

void autoKill(RunState& run, const std::vector<std::string>& deadAreas, ReplaceOperation replace) {
  DeadAreaRewriter rewriter(run, deadAreas);
  rewriteConfig(run, rewriter, replace);
}

}  // namespace linktrail

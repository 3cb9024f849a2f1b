#!/usr/bin/env bash
# Checks that every tracked C++ source and header is laid out as the committed
# .clang-format says; fails with clang-format's own report of each place.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh all
if ! git ls-files -z -- '*.cc' '*.h' | xargs -0 -r clang-format --dry-run -Werror; then
  echo "ci-format.sh: not laid out as .clang-format says; clang-format -i FILE puts it right" >&2
  exit 1
fi
echo "ci-format.sh: $(git ls-files -- '*.cc' '*.h' | wc -l) files as .clang-format lays them out"

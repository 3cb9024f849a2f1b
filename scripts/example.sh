#!/usr/bin/env bash
# Builds the native program and runs it on a scratch copy of the bundled
# example node: scan, save and build pass, then shows one report.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh native
cmake --preset default >/dev/null
cmake --build --preset default --target linktrail
scratch=$(mktemp -d)
cp -r examples/. "$scratch"
program=$PWD/build/release/linktrail
(cd "$scratch" && "$program" -c linktrail.cfg -b '*')
echo "--- $scratch/linktrail.log"
cat "$scratch/linktrail.log"
for report in "$scratch"/data/*.pth; do
  [ -e "$report" ] || break
  echo "--- $report (CP437, shown through iconv)"
  iconv -f CP437 -t UTF-8 "$report" | tr -d '\r'
  break
done

#!/usr/bin/env bash
# Builds the native program and runs it on a scratch copy of the bundled
# example node (examples/): scan, save and build pass, then shows the log and
# one report. The example itself is never changed, so this runs again and again.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh native
cmake --preset default >/dev/null
cmake --build --preset default --target linktrail
program=$PWD/build/release/linktrail
scratch=$(mktemp -d "${TMPDIR:-/tmp}/linktrail-example.XXXXXX")
cp -r examples/. "$scratch"
cd "$scratch"
echo "=== linktrail -c linktrail.cfg -b '*'   (in $scratch)"
"$program" -c linktrail.cfg -b '*'
echo "=== linktrail.log"
cat linktrail.log
echo "=== data/"
ls -l data
# Reports are drawn with the box characters of code page 437; iconv shows them
# on a UTF-8 terminal (and tr drops the CR of the CR LF line ends).
for report in data/INTERZONE.TALK.pth data/*.pth; do
  [ -e "$report" ] || continue
  echo "=== $report   (iconv -f CP437 -t UTF-8 $report | tr -d '\\r')"
  iconv -f CP437 -t UTF-8 "$report" | tr -d '\r'
  exit 0
done
echo "no report was written" >&2
exit 1

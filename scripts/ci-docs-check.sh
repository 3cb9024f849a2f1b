#!/usr/bin/env bash
# Every folder and file of the source tree that the documentation names must
# exist: a path such as src/report, a file stem such as src/app/driver (for
# driver.h and driver.cc), or a pattern such as scripts/ci-*.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
missing=0
while read -r path; do
  [ -e "$path" ] && continue
  compgen -G "$path" >/dev/null && continue
  compgen -G "$path.*" >/dev/null && continue
  echo "ci-docs-check: the documentation names $path, which does not exist" >&2
  missing=1
done < <(grep -ohE '\b(src|tests|bench|examples|doc|scripts|cmake|os2api)(/[A-Za-z0-9_.*-]*[A-Za-z0-9_*])*' \
  README.md DEVELOPERS.md doc/*.md | sort -u)
[ "$missing" -eq 0 ] || exit 1
echo "docs check passed: every path the documentation names exists"

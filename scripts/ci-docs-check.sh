#!/usr/bin/env bash
# Every folder and file of the source tree that the documentation names must
# exist: a path such as src/report, a file stem such as src/app/driver (for
# driver.h and driver.cc), or a pattern such as scripts/ci-*.sh. Installed
# paths (/usr/share/doc/linktrail) are not the tree's.
set -euo pipefail
cd "$(dirname "$0")/.."
missing=0
while read -r path; do
  [ -e "$path" ] && continue
  compgen -G "$path" >/dev/null && continue
  compgen -G "$path.*" >/dev/null && continue
  echo "ci-docs-check: the documentation names $path, which does not exist" >&2
  missing=1
done < <(grep -ohE '(^|[^/[:alnum:]_.-])(src|tests|bench|examples|doc|scripts|cmake|os2api|debian|packaging)(/[A-Za-z0-9_.*-]*[A-Za-z0-9_*])*' \
  README.md DEVELOPERS.md doc/*.md | sed -E 's/^[^a-z]//' | sort -u)
[ "$missing" -eq 0 ] || exit 1
echo "docs check passed: every path the documentation names exists"

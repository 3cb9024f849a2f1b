#!/usr/bin/env bash
# The documentation against the tree:
# - every folder and file of the source tree that it names must exist: a path
#   such as src/report, a file stem such as src/app/driver (for driver.h and
#   driver.cc), or a pattern such as scripts/ci-*.sh. Installed paths
#   (/usr/share/doc/linktrail) are not the tree's;
# - the licence: LICENSE, debian/copyright and the README name the same one.
set -euo pipefail
cd "$(dirname "$0")/.."
failed=0
complain() {
  echo "ci-docs-check: $*" >&2
  failed=1
}

while read -r path; do
  [ -e "$path" ] && continue
  compgen -G "$path" >/dev/null && continue
  compgen -G "$path.*" >/dev/null && continue
  complain "the documentation names $path, which does not exist"
done < <(grep -ohE '(^|[^/[:alnum:]_.-])(src|tests|bench|examples|doc|scripts|cmake|os2api|debian|packaging)(/[A-Za-z0-9_.*-]*[A-Za-z0-9_*])*' \
  README.md DEVELOPERS.md doc/*.md | sed -E 's/^[^a-z]//' | sort -u)

# The Expat text of debian/copyright is LICENSE's, indented by one blank and
# with "." for an empty line.
expat=$(awk 'prev == "" && $0 == "License: Expat" { on = 1; prev = $0; next }
  on && !/^ / { on = 0 } on { print } { prev = $0 }' debian/copyright | sed -e 's/^ //' -e 's/^\.$//')
permission=
if [ -f LICENSE ]; then
  permission=$(sed -n '/^Permission is hereby granted/,$p' LICENSE)
  grep -q '^Copyright (c) [0-9]' LICENSE || complain "LICENSE names no copyright holder"
else
  complain "there is no LICENSE"
fi
grep -qx 'License: Expat' debian/copyright || complain "debian/copyright does not say License: Expat"
[ -n "$permission" ] && [ "$expat" = "$permission" ] ||
  complain "the Expat text of debian/copyright is not the one of LICENSE"
sed -n '/^## Licence/,/^## /p' README.md | grep -q 'MIT (Expat).*LICENSE' ||
  complain "the README's Licence does not name the MIT (Expat) licence and LICENSE"

[ "$failed" -eq 0 ] || exit 1
echo "docs check passed: every path the documentation names exists, and the licence matches"

#!/usr/bin/env bash
# The documentation against the tree and the program:
# - every folder and file of the source tree that it names must exist: a path
#   such as src/report, a file stem such as src/app/driver (for driver.h and
#   driver.cc), or a pattern such as scripts/ci-*.sh. Installed paths
#   (/usr/share/doc/linktrail) are not the tree's;
# - its command lines use the package's paths: the configuration in
#   /etc/linktrail/, the route page in /var/lib/linktrail/www;
# - README, linktrail(1) and linktrail.cfg(5) give the one rule of the
#   program for SilentDays: silent after *more than* that many days;
# - the README's Usage lists the options the program's --help lists, and its
#   exit-status table the statuses of linktrail(1);
# - the licence: LICENSE, debian/copyright and the README name the same one.
#
# Usage: scripts/ci-docs-check.sh [PROGRAM]   (default: the native build,
# built when missing)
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

# The texts a sysop reads, with the man pages' escapes and font requests
# taken out and each file joined into one line, so that a phrase split over
# lines or fonts still reads as one.
shopt -s nullglob
docs=(README.md DEVELOPERS.md doc/*.md doc/*.1 doc/*.5 packaging/linktrail.cfg packaging/hooks/*)
plain() {
  sed -E -e 's/\\-/-/g' -e 's/\\e/\\/g' -e 's/\\&//g' -e 's/\\f[BIRP]//g' \
    -e 's/^\.(B|I|BR|RB|BI|IB|IR|RI) +//' -e 's/`//g' -e 's/\*\*//g' -e 's/"//g' "$1" |
    tr '\n' ' ' | tr -s ' \t' '  '
}

for doc in "${docs[@]}"; do
  if found=$(grep -n '/etc/fido' "$doc"); then
    complain "$doc: not the package's paths: $found"
  fi
  while read -r option; do
    case $option in
      "-c /etc/linktrail/"* | "-w /var/lib/linktrail/www" | "-w /var/lib/linktrail/www/") ;;
      *) complain "$doc: a command line with $option, not the package's path" ;;
    esac
  done < <(sed -e 's/\\-/-/g' "$doc" | grep -E 'linktrail( |$)' | grep -oE -- '-[cw] +/[^ `)"]*' | tr -s ' ')
done

for doc in README.md doc/linktrail.1 doc/linktrail.cfg.5; do
  text=$(plain "$doc")
  grep -qE 'not seen for more than (SilentDays|days) days' <<<"$text" ||
    complain "$doc does not say that a hop is silent when not seen for more than SilentDays days"
  if grep -qiE '(not seen for|at least|>=) *(SilentDays|days) days|SilentDays days or (more|longer)' <<<"$text"; then
    complain "$doc gives another rule for SilentDays than \"more than\": $(grep -oiE '.{30}(not seen for|at least|>=) *(SilentDays|days) days.{0,20}' <<<"$text" | head -n 1)"
  fi
done

program=${1:-build/release/linktrail}
if [ $# -eq 0 ] && [ ! -x "$program" ]; then
  cmake --preset default >/dev/null
  cmake --build --preset default --target linktrail >/dev/null
fi
usage=$(sed -n '/^## Usage/,/^## /p' README.md | sed -n 's/^    \(-[a-z] .*\)$/\1/p')
help=$("$program" --help | sed -n 's/^ *\(-[a-z] .*\)$/\1/p')
[ -n "$help" ] || complain "$program --help lists no option"
[ "$usage" = "$help" ] || {
  diff <(echo "$usage") <(echo "$help") >&2 || true
  complain "the README's Usage lists other options than $program --help"
}
readme_statuses=$(sed -n '/^| exit status |/,/^$/p' README.md | sed -n 's/^| \([0-9]\) |.*/\1/p' | xargs)
man_statuses=$(sed -n '/^\.SH EXIT STATUS/,/^\.SH /p' doc/linktrail.1 | sed -n 's/^\.B \([0-9]\)$/\1/p' | xargs)
[ -n "$readme_statuses" ] && [ "$readme_statuses" = "$man_statuses" ] ||
  complain "the README's exit statuses ($readme_statuses) are not linktrail(1)'s ($man_statuses)"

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
echo "docs check passed: the paths it names exist; the package's paths, one SilentDays rule," \
  "the Usage, the exit statuses and the licence match"

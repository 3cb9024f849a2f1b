#!/usr/bin/env bash
# Checks that the source folders stay in their layers: a file includes only
# headers of its own folder and of the folders below it, portable code never
# includes a platform folder, and only the OS/2 services include the OS/2
# stand-in. Fails with every offending include line.
#
#   app                          entry point, driver, command line
#   pkt  clean  report  views    the passes (none includes another)
#   run                          run state, configuration, Area statements
#   base                         the path base
#   lib/posix lib/win32 lib/os2  platform services (each only itself)
#   lib                          portable support
#
# Unit test folders must mirror source folders (tests/support, platform,
# e2e, fault, real, data, hook and peers are the tests' own).
set -euo pipefail
cd "$(dirname "$0")/.."

rank() {
  case $1 in
    lib) echo 0 ;;
    lib/posix | lib/win32 | lib/os2) echo 1 ;;
    base) echo 2 ;;
    run) echo 3 ;;
    pkt | clean | report | views) echo 4 ;;
    app) echo 5 ;;
    *) echo -1 ;;
  esac
}

# The folder of a src/ path: the platform folders count as folders of their own.
folder_of() {
  local dir=${1%/*}
  dir=${dir#src/}
  echo "$dir"
}

failed=0
fail() {
  echo "$1" >&2
  failed=1
}

while IFS= read -r file; do
  from=$(folder_of "$file")
  from_rank=$(rank "$from")
  if [ "$from_rank" -lt 0 ]; then
    fail "$file: folder src/$from has no layer (scripts/ci-layers.sh)"
    continue
  fi
  while IFS= read -r hit; do
    line=${hit%%:*}
    header=$(sed -E 's/^[0-9]+:#include "([^"]+)".*/\1/' <<<"$hit")
    if [ "$header" = os2api.h ]; then
      [ "$from" = lib/os2 ] || fail "$file:$line: only src/lib/os2 may include the OS/2 stand-in: $header"
      continue
    fi
    if [[ $header != */* ]]; then
      [ -e "${file%/*}/$header" ] || fail "$file:$line: no such header beside it: $header"
      continue
    fi
    to=${header%/*}
    to_rank=$(rank "$to")
    if [ "$to_rank" -lt 0 ]; then
      fail "$file:$line: includes a folder outside the layers: $header"
    elif [ "$to" = "$from" ]; then
      :
    elif [ "$to_rank" -eq 1 ]; then
      fail "$file:$line: only the platform folder itself may include $header"
    elif [ "$to_rank" -ge "$from_rank" ]; then
      fail "$file:$line: src/$from includes src/$to, which is not below it: $header"
    fi
  done < <(grep -n '^#include "' "$file" || true)
done < <(find src -name '*.h' -o -name '*.cc' | sort)

for dir in tests/*/; do
  dir=${dir%/}
  case ${dir#tests/} in
    support | platform | e2e | fault | real | data | hook | peers) continue ;;
  esac
  [ -d "src/${dir#tests/}" ] || fail "$dir: mirrors no source folder"
done

if [ "$failed" -ne 0 ]; then
  echo "ci-layers.sh: includes that break the layers (see doc/architecture.md)" >&2
  exit 1
fi
echo "ci-layers.sh: every include points down its layers"

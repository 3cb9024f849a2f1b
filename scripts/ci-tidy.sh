#!/usr/bin/env bash
# Runs clang-tidy with the committed .clang-tidy over every source of src/ and
# os2api/, in parallel, and fails on any finding. The POSIX and OS/2 sources
# go by the native tree's compile database (build/release), the Win32
# services by the MinGW tree's (build/win32), parsed for the MinGW target with
# the MinGW-w64 headers. A tree whose database is missing is configured here;
# nothing needs to be built.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh all
[ -f build/release/compile_commands.json ] || cmake --preset default >/dev/null
[ -f build/win32/compile_commands.json ] || cmake --preset win32 >/dev/null

# clang does not find the C++ library of Debian's MinGW-w64 by itself (its
# GCC folder is named after the thread model, "12-posix"): the MinGW compiler
# names its own C++ and Windows header folders, and clang gets those alone.
# sed stops at the first match itself: "| head" would end it with SIGPIPE
# on a large database, which pipefail takes for a failure.
cxx=$(sed -n 's/^ *"command": "\([^ ]*\) .*/\1/p;T;q' build/win32/compile_commands.json)
target=$("$cxx" -dumpmachine)
win32_args=(--extra-arg=--target="$target" --extra-arg=-nostdinc++ --extra-arg=-nostdlibinc)
while IFS= read -r dir; do
  case $dir in
    */c++ | */c++/* | */"$target"/include) win32_args+=(--extra-arg=-isystem"$dir") ;;
  esac
done < <("$cxx" -xc++ -E -v /dev/null 2>&1 |
  sed -n '/^#include <\.\.\.> search starts here:$/,/^End of search list\.$/s/^ //p')

# One file; its report is printed in one piece, so that parallel runs do not
# mix their lines.
tidy_one() {
  local out status=0
  out=$(clang-tidy --quiet "$@" 2>&1) || status=$?
  [ -z "$out" ] || printf '%s\n' "$out"
  return "$status"
}
export -f tidy_one

mapfile -t native < <(git ls-files -- 'src/*.cc' 'os2api/*.cc' | grep -v '^src/lib/win32/')
mapfile -t win32 < <(git ls-files -- 'src/lib/win32/*.cc')
failed=0
printf '%s\0' "${native[@]}" |
  xargs -0 -r -n 1 -P "$(nproc)" bash -c 'tidy_one "$@"' _ -p build/release || failed=1
printf '%s\0' "${win32[@]}" |
  xargs -0 -r -n 1 -P "$(nproc)" bash -c 'tidy_one "$@"' _ -p build/win32 "${win32_args[@]}" ||
  failed=1
if [ "$failed" -ne 0 ]; then
  echo "ci-tidy.sh: clang-tidy findings (see .clang-tidy for the checks)" >&2
  exit 1
fi
echo "ci-tidy.sh: $((${#native[@]} + ${#win32[@]})) sources and their headers pass clang-tidy"

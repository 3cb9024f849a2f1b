#!/usr/bin/env bash
# Builds every program and runs every test: the native tree (POSIX and OS/2
# programs, unit and end-to-end tests) and the Win32 tree (cross-compiled with
# MinGW-w64; its tests run under Wine in a private prefix made once per run).
# The i686 Win32 program is built but not run (see scripts/install-deps.sh).
# Warnings are errors in every tree built here; the default preset alone
# leaves them warnings for a user's build, so the default tree turns them on.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
scripts/install-deps.sh all

cmake --preset win32
cmake --build --preset win32
cmake --preset win32-i686
cmake --build --preset win32-i686
cmake --preset default -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
  -DLINKTRAIL_WIN32_DIR="$root/build/win32" -DLINKTRAIL_WINEPREFIX="$root/build/wine/pfx"
cmake --build --preset default

rm -rf build/wine
prefix=$(scripts/wine-prefix.sh start "$root/build/wine")
trap 'scripts/wine-prefix.sh stop "$prefix"' EXIT

# A suite passes when ctest succeeds and its summary counts no failure; every
# test run under Wine is also judged by GoogleTest's own summary line.
run_suite() {
  local log
  log=$(mktemp)
  if ! ctest --preset "$1" --no-tests=error 2>&1 | tee "$log"; then
    rm -f "$log"
    echo "test.sh: the $1 tests failed" >&2
    return 1
  fi
  if ! grep -Eq '^100% tests passed, 0 tests failed out of [1-9]' "$log"; then
    rm -f "$log"
    echo "test.sh: no passing summary from the $1 tests" >&2
    return 1
  fi
  rm -f "$log"
}
run_suite win32
run_suite default

#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
# Usage: scripts/install-deps.sh [all|native]   (default: all)
#        scripts/install-deps.sh PACKAGE...     (just those, for the checks
#                                                that need peers or tools)
# "all" adds MinGW-w64 for the Win32 programs (x86-64 and i686), the 64-bit
# Wine that runs the x86-64 one, clang-format and clang-tidy for the
# checks of scripts/ci-format.sh and scripts/ci-tidy.sh, and Graphviz, whose
# dot the end-to-end tests of the route page start. Running the i686 program would need wine32
# from the i386 architecture, which upgrades much of the base system; the
# i686 program is therefore only built.
set -euo pipefail
what=${1:-all}
case $what in
  all | native)
    packages=(cmake ninja-build g++ libgtest-dev googletest)
    if [ "$what" = all ]; then
      packages+=(clang clang-format clang-tidy libclang-rt-dev libbenchmark-dev
                 g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine64 wine
                 crashmail faketime python3 graphviz)
    fi
    ;;
  *) packages=("$@") ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

#!/usr/bin/env bash
# Shows that a change left every output of the programs byte for byte the
# same: record the outputs of the programs built before the change and of
# those built after it, then compare the two records.
#
# Usage: scripts/compare-outputs.sh record DIR_OF_PROGRAMS OUTDIR
#        scripts/compare-outputs.sh compare OUTDIR_BEFORE OUTDIR_AFTER
#
# record runs each of linktrail, linktrail-os2 and linktrail-win32.exe found
# in DIR_OF_PROGRAMS (a missing one is skipped with a note; the Win32 one runs
# under Wine in a private prefix started for the record and stopped after it)
# on two nodes: the bundled example (examples/) and a synthetic inbound made
# by bench/gen_inbound.cc (2000 packets, 48M; set COMPARE_PACKETS and
# COMPARE_SIZE to change it). The corpus is generated once and kept in
# $COMPARE_CORPUS (default /tmp/compare-outputs.corpus); the generator is
# built for it in /tmp/compare-outputs.gen. Three runs on each node:
#   1-scan-save   fresh configuration, empty data directory, no options
#   2-first-run   the same fresh start, -l -b '*'
#   3-next-day    over the state run 2 left, one day later, with a fresh copy
#                 of the same packets, -l -b '*'
# Each run is recorded in OUTDIR/PROGRAM/NODE/RUN: stdout, stderr, status,
# every file of the node directory (configuration, its .bak, the log), the
# data directory's .ptb and .pth files (data/) and the names and sizes of all
# its files (data-files), and the packets left in the inbound (packets).
# OUTDIR/inputs holds checksums of both nodes, so that a record made on other
# packets shows as a difference.
#
# Every run sees a fixed date through faketime (frozen clock, real monotonic
# clock); this works under Wine too, so the dated lines of the log and of the
# configuration are equal and nothing is masked. The runs take place in the
# fixed directory /tmp/compare-outputs.run, by copies of the programs in
# /tmp/compare-outputs.bin, so the paths the programs print are the same in
# both records; records take turns on /tmp/compare-outputs.lock. The native
# program's single-instance lock is system-wide: a test suite running at the
# same moment may hold it (status 2 and a message on stderr), then record
# again.
#
# compare lists the files that differ or exist on one side only (diff -r -q)
# and exits with 1 when there are any, with 0 when both records are equal.
set -euo pipefail
export LC_ALL=C TZ=UTC
root=$(cd "$(dirname "$0")/.." && pwd)

day1='2024-03-15 12:00:00'
day2='2024-03-16 12:00:00'
packets=${COMPARE_PACKETS:-2000}
size=${COMPARE_SIZE:-48M}
corpus=${COMPARE_CORPUS:-/tmp/compare-outputs.corpus}/p$packets-s$size-seed1
run=/tmp/compare-outputs.run
bin=/tmp/compare-outputs.bin
os2_system=/tmp/compare-outputs.os2
wine_dir=/tmp/compare-outputs.wine
programs=(linktrail linktrail-os2 linktrail-win32.exe)

usage() {
  sed -n '2,/^set /p' "$0" | sed '$d' | sed 's/^# \{0,1\}//' >&2
  exit 2
}

make_corpus() {
  [ -f "$corpus/complete" ] && return
  local build=/tmp/compare-outputs.gen
  echo "generating the corpus in $corpus (generator built in $build)" >&2
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DLINKTRAIL_BENCH=ON \
    -DLINKTRAIL_TESTS=OFF >/dev/null
  cmake --build "$build" --target linktrail-gen-inbound >/dev/null
  rm -rf "$corpus"
  "$build/bench/linktrail-gen-inbound" --out "$corpus" --packets "$packets" \
    --size "$size" --seed 1 >&2
  touch "$corpus/complete"
}

# fresh NODE: the node's configuration and packets in an empty $run
fresh() {
  rm -rf "$run"
  mkdir -p "$run"
  case $1 in
    example) cp -r "$root/examples/." "$run" ;;
    bench)
      mkdir "$run/data"
      sed 's|^PktPath .*|PktPath  inbound|' "$corpus/bench.cfg" >"$run/bench.cfg"
      cp -r "$corpus/inbound" "$run/inbound"
      ;;
  esac
}

# fresh_packets NODE: a new copy of the node's packets
fresh_packets() {
  local from=$root/examples
  [ "$1" = bench ] && from=$corpus
  rm -rf "$run/inbound"
  cp -r "$from/inbound" "$run/inbound"
}

# invoke DATE ARGS...: $program in $run, the clock standing at DATE
invoke() {
  local date=$1
  shift
  case $program in
    linktrail-os2)
      set -- env OS2API_SYSTEM="$os2_system" USER_INI="$os2_system/OS2.INI" \
        SYSTEM_INI="$os2_system/OS2SYS.INI" "$bin/$program" "$@" ;;
    linktrail-win32.exe) set -- wine "$bin/$program" "$@" ;;
    *) set -- "$bin/$program" "$@" ;;
  esac
  (cd "$run" && faketime --exclude-monotonic -f "$date" "$@")
}

# step OUT DATE ARGS...: one run, recorded in OUT
step() {
  local out=$1 status=0
  shift
  mkdir -p "$out/data"
  invoke "$@" >"$out/stdout" 2>"$out/stderr" || status=$?
  # Now and then Wine does not start a process at all (see cmake/wine-run.sh).
  if [ "$program" = linktrail-win32.exe ] && [ ! -s "$out/stdout" ] && [ ! -s "$out/stderr" ]; then
    status=0
    invoke "$@" >"$out/stdout" 2>"$out/stderr" || status=$?
  fi
  echo "$status" >"$out/status"
  find "$run" -maxdepth 1 -type f -exec cp {} "$out/" \;
  find "$run/data" -maxdepth 1 -type f \( -name '*.ptb' -o -name '*.pth' \) -exec cp {} "$out/data/" \;
  (cd "$run/data" && find . -mindepth 1 \( -type d -printf '%P/\n' -o -printf '%P %s\n' \) | sort) \
    >"$out/data-files"
  (cd "$run/inbound" && find . -type f -printf '%P %s\n' | sort) >"$out/packets"
}

cleanup() {
  rm -rf "$run" "$bin" "$os2_system"
  if [ -d "$wine_dir/pfx" ]; then
    "$root/scripts/wine-prefix.sh" stop "$wine_dir/pfx"
    rm -rf "$wine_dir"
  fi
}

record() {
  [ -d "$1" ] || { echo "no directory $1" >&2; exit 2; }
  local outdir=$2 start=$SECONDS node out cfg
  if [ -e "$outdir" ] && [ ! -f "$outdir/inputs" ] && [ -n "$(ls -A "$outdir")" ]; then
    echo "$outdir is not empty and not a record: not overwritten" >&2
    exit 2
  fi
  rm -rf "$outdir"
  mkdir -p "$outdir"
  make_corpus
  {
    echo "example $(cd "$root/examples" && find . -type f | sort | xargs sha256sum | sha256sum)"
    echo "bench $(cd "$corpus" && find . -type f | sort | xargs sha256sum | sha256sum)"
  } >"$outdir/inputs"

  trap cleanup EXIT
  rm -rf "$bin"
  mkdir -p "$bin"
  for program in "${programs[@]}"; do
    if [ -f "$1/$program" ]; then
      cp "$1/$program" "$bin/"
    else
      echo "$program: not in $1, skipped" >&2
    fi
  done
  rm -rf "$os2_system"
  mkdir -p "$os2_system"
  if [ -f "$bin/linktrail-win32.exe" ]; then
    rm -rf "$wine_dir"
    WINEPREFIX=$("$root/scripts/wine-prefix.sh" start "$wine_dir")
    export WINEPREFIX WINEDEBUG=-all
  fi

  for program in "${programs[@]}"; do
    [ -f "$bin/$program" ] || continue
    for node in example bench; do
      out=$outdir/$program/$node
      cfg=linktrail.cfg
      [ "$node" = bench ] && cfg=bench.cfg
      fresh "$node"
      step "$out/1-scan-save" "$day1" -c "$cfg"
      fresh "$node"
      step "$out/2-first-run" "$day1" -c "$cfg" -l -b '*'
      fresh_packets "$node"
      step "$out/3-next-day" "$day2" -c "$cfg" -l -b '*'
      echo "$program $node: status $(cat "$out"/*/status | tr '\n' ' ')" >&2
    done
  done
  echo "recorded in $outdir in $((SECONDS - start)) s" >&2
}

compare() {
  local status=0
  diff -r -q "$1" "$2" || status=$?
  case $status in
    0) echo "identical: $1 and $2" ;;
    1) echo "the records differ in the files above" >&2 ;;
  esac
  exit "$status"
}

[ $# -eq 3 ] || usage
case $1 in
  record)
    # The scratch paths are fixed, so records of several work trees take turns.
    exec 9>/tmp/compare-outputs.lock
    flock 9
    record "$2" "$3"
    ;;
  compare) compare "$2" "$3" ;;
  *) usage ;;
esac

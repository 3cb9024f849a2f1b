#!/usr/bin/env bash
# Times the import of a generated JAM base (bench/gen_jam.cc: by default a
# million messages, about 1 GB) side by side with cat of the same three files
# to /dev/null, the read floor, and of the .jhr and .jdx alone (the reader
# leaves the .jdt unread when the PATH is in the subfields, as crashmail
# stores it). The page cache is warmed first; every round runs each command
# once, the import from an empty data directory and no high-water marks; the
# medians of the wall times, the ratios to the floors, the import's peak
# resident memory and a second run with no new mail (only the marks looked
# at) are printed.
#
# Usage: bench/run-msgbase-bench.sh [--messages N] [--rounds N] [--dir DIR] [--no-build]
set -euo pipefail
cd "$(dirname "$0")/.."
messages=1000000
rounds=5
dir=/tmp/linktrail-msgbase-bench
build=1
while [ $# -gt 0 ]; do
  case $1 in
    --messages) messages=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --dir) dir=$2; shift 2 ;;
    --no-build) build=0; shift ;;
    *) echo "usage: $0 [--messages N] [--rounds N] [--dir DIR] [--no-build]" >&2; exit 2 ;;
  esac
done
if [ "$build" = 1 ]; then
  cmake --preset bench >/dev/null
  cmake --build --preset bench --target linktrail linktrail-gen-jam >/dev/null
fi
bin=$PWD/build/bench
mkdir -p "$dir"
if [ ! -f "$dir/base.$messages" ]; then
  rm -f "$dir"/base.*
  "$bin/bench/linktrail-gen-jam" "$dir/base" "$messages"
  touch "$dir/base.$messages"
fi
node=$dir/node
rm -rf "$node"
mkdir -p "$node/in" "$node/data"
printf 'PktPath in\nDataDir data\nAddress 2:5020/100\nArea BENCH 30\nMsgBase BENCH JAM %s\n' \
  "$dir/base" >"$node/t.cfg"
cat "$dir/base.jhr" "$dir/base.jdx" "$dir/base.jdt" >/dev/null

# Wall seconds of one command.
wall() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
import() {
  rm -f "$node"/data/*
  (cd "$node" && "$bin/linktrail" -c t.cfg)
}

floor_all=() floor_index=() runs=()
for ((i = 0; i < rounds; ++i)); do
  floor_all+=("$(wall cat "$dir/base.jhr" "$dir/base.jdx" "$dir/base.jdt")")
  floor_index+=("$(wall cat "$dir/base.jhr" "$dir/base.jdx")")
  runs+=("$(wall import)")
done
all=$(printf '%s\n' "${floor_all[@]}" | median)
index=$(printf '%s\n' "${floor_index[@]}" | median)
run=$(printf '%s\n' "${runs[@]}" | median)
peak=$( (rm -f "$node"/data/*; cd "$node" && /usr/bin/time -f %M "$bin/linktrail" -c t.cfg >/dev/null) 2>&1)
again=$(wall sh -c "cd '$node' && '$bin/linktrail' -c t.cfg")
size=$(cat "$dir"/base.jhr "$dir"/base.jdx "$dir"/base.jdt | wc -c)
printf 'JAM base: %d messages, %d bytes\n' "$messages" "$size"
printf '%-28s %8.3f s\n' "cat .jhr .jdx .jdt" "$all" "cat .jhr .jdx" "$index" \
  "linktrail import" "$run" "linktrail, no new mail" "$again"
printf 'ratio to the read floor: %.2f (to .jhr and .jdx alone: %.2f)\n' \
  "$(echo "$run / $all" | bc -l)" "$(echo "$run / $index" | bc -l)"
printf 'peak resident memory of the import: %d KiB\n' "$peak"

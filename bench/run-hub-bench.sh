#!/usr/bin/env bash
# Times the passes that work on all bases at once on a hub's data directory:
# generated bases of 5,000 areas and about 1.2 million records (bench/gen_hub.cc),
# every record within its keep time. Each row is a run without the scan (-n):
#   -l            the clean, with nothing to drop
#   -b '*'        the reports of all areas
#   -r            the health summary on the console
#   -s '*'        the text views on the console (to /dev/null)
#   -g '*'        the view files of all areas
#   -w DIR        the route page, with no Graphviz on the PATH
# Every run starts from a fresh copy of the bases (not timed) with the page
# cache warm; the rows take turns in every round. The median, the spread and
# the median processor time are printed, then the peak resident memory of one
# run of each row, with the largest area's base and all bases' bytes.
#
# With --dot (and Graphviz installed), two more runs of -w draw the pictures:
# into an empty directory, then again over the page the first left, as a
# nightly page with no new mail would (one round each: the first takes
# minutes).
#
# Usage: bench/run-hub-bench.sh [--areas N] [--records N] [--seed N] [--rounds N]
#            [--program FILE] [--corpus DIR] [--dot] [--no-build]
#   --program  the linktrail program to time (default: the bench build's)
#   --corpus   where the hub is kept (default $TMPDIR/linktrail-bench-corpus,
#              /tmp without TMPDIR); it is generated again only when its
#              parameters or the generator changed
set -euo pipefail
export LC_ALL=C
root=$(cd "$(dirname "$0")/.." && pwd)
areas=5000
records=1200000
seed=1
rounds=5
build=1
dot=0
program=
corpora=${TMPDIR:-/tmp}/linktrail-bench-corpus
while [ $# -gt 0 ]; do
  case $1 in
    --areas) areas=$2; shift 2 ;;
    --records) records=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --program) program=$2; shift 2 ;;
    --corpus) corpora=$2; shift 2 ;;
    --dot) dot=1; shift ;;
    --no-build) build=0; shift ;;
    *) sed -n '2,/^set /p' "$0" | sed '$d' >&2; exit 2 ;;
  esac
done

bin=$root/build/bench
if [ "$build" = 1 ]; then
  cmake --preset bench >/dev/null
  cmake --build --preset bench >/dev/null
fi
linktrail=$(realpath "${program:-$bin/linktrail}")
generate=$bin/bench/linktrail-gen-hub

# The bases are dated by the day they were made: a hub made on another day
# is made again, so that the clean still finds nothing to drop.
hub=$corpora/hub-a$areas-r$records-seed$seed
stamp="$areas $records $seed $(date -u +%F) $(cksum <"$generate")"
if [ "$(cat "$hub/stamp" 2>/dev/null)" != "$stamp" ]; then
  rm -rf "$hub"
  mkdir -p "$hub"
  "$generate" --out "$hub" --areas "$areas" --records "$records" --seed "$seed" >&2
  echo "$stamp" >"$hub/stamp"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/nodot"  # a PATH without Graphviz

# A fresh node: the hub's configuration and a copy of its bases.
prepare() {
  rm -rf "$work/run"
  mkdir -p "$work/run/web"
  cp "$hub/hub.cfg" "$work/run/hub.cfg"
  cp -r "$hub/data" "$work/run/data"
}
# run ROW: the row's linktrail command in the node; with `timer` set, the
# wall time and peak resident memory of the program go to $work/rss
timer=()
run() {
  cd "$work/run"
  local lt=("${timer[@]}" "$linktrail" -c hub.cfg -n)
  case $1 in
    clean) "${lt[@]}" -l ;;
    build) "${lt[@]}" -b '*' ;;
    health) "${lt[@]}" -r ;;
    show) "${lt[@]}" -s '*' ;;
    views) "${lt[@]}" -g '*' ;;
    page) PATH=$work/nodot "${lt[@]}" -w web ;;
    page-dot) "${lt[@]}" -w web ;;
  esac
}

measure() {  # "wall cpu" in microseconds of one command; its output is discarded
  local TIMEFORMAT='%3U %3S' start end user sys
  start=${EPOCHREALTIME/./}
  { time "$@" >/dev/null 2>&1; } 2>"$work/cpu"
  end=${EPOCHREALTIME/./}
  read -r user sys <"$work/cpu"
  echo "$((end - start)) $(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%d", (u + s) * 1e6 }')"
}
stats() { echo "$1" | tr ' ' '\n' | grep . | sort -n | awk '{ v[NR] = $1 } END {
  m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
  printf "%.4f %.4f %.4f\n", m / 1e6, v[1] / 1e6, v[NR] / 1e6 }'; }
declare -A times cpus rss
rows=(clean build health show views page)
label() {
  case $1 in
    clean) echo "-n -l (nothing to drop)" ;;
    build) echo "-n -b '*'" ;;
    health) echo "-n -r" ;;
    show) echo "-n -s '*'" ;;
    views) echo "-n -g '*'" ;;
    page) echo "-n -w DIR, no Graphviz" ;;
    page-dot) echo "-n -w DIR, Graphviz" ;;
    page-again) echo "-n -w DIR again, Graphviz" ;;
  esac
}

prepare
run clean >/dev/null 2>&1 || { echo "linktrail -n -l failed on $hub" >&2; exit 1; }
cat "$hub"/data/*.ptb >/dev/null
bytes=$(cat "$hub"/data/*.ptb | wc -c)
largest=$(ls -S "$hub/data" | sed -n 1p)
echo "hub: $(ls "$hub/data" | wc -l) bases of $(grep -c '^AREA' "$hub/hub.cfg") areas," \
  "$((bytes / 20)) records, $bytes bytes; largest $largest, $(($(wc -c <"$hub/data/$largest") / 20)) records"

for ((r = 1; r <= rounds; r++)); do
  for row in "${rows[@]}"; do
    prepare
    read -r wall cpu <<<"$(measure run "$row")"
    times[$row]+=" $wall"
    cpus[$row]+=" $cpu"
  done
done
timer=(/usr/bin/time -f '%e %M' -o "$work/rss")
for row in "${rows[@]}"; do
  prepare
  run "$row" >/dev/null 2>&1 || true
  read -r _ rss[$row] <"$work/rss"
done
page_bytes=$(wc -c <"$work/run/web/index.html")

if [ "$dot" = 1 ]; then
  command -v dot >/dev/null || { echo "--dot: no dot on the PATH" >&2; exit 1; }
  prepare
  for row in page-dot page-again; do
    (run page-dot >/dev/null 2>&1) || true
    read -r wall kb <"$work/rss"
    times[$row]=$(awk -v w="$wall" 'BEGIN { printf " %d", w * 1e6 }')
    rss[$row]=$kb
    rows+=("$row")
  done
  pictures=$(ls "$work/run/web" | grep -c '\.svg$' || true)
fi

echo
echo "$rounds rounds, page cache warm, LC_ALL=C; seconds of wall time, the median of the"
echo "processor time (user + system), and the peak resident memory of one run:"
printf '  %-30s %8s %8s %8s %8s %9s\n' "" median min max cpu "peak RSS"
for row in "${rows[@]}"; do
  read -r m lo hi <<<"$(stats "${times[$row]}")"
  c=-
  if [ -n "${cpus[$row]:-}" ]; then
    read -r c _ <<<"$(stats "${cpus[$row]}")"
    c=$(printf '%.3f' "$c")
  fi
  printf '  %-30s %8.3f %8.3f %8.3f %8s %6.1f MB\n' "$(label "$row")" "$m" "$lo" "$hi" "$c" \
    "$(awk -v k="${rss[$row]}" 'BEGIN { print k / 1024 }')"
done
echo
echo "  index.html of the page: $page_bytes bytes"
[ "$dot" = 1 ] && echo "  pictures drawn: $pictures"
exit 0

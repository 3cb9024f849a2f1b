#!/usr/bin/env bash
# Times the scan+save run of linktrail side by side with plain reads of the same
# packets: the floor reader (open, one read into a reused buffer, close), cat of
# all packets to /dev/null, and grep -a -o of the ^APATH lines (LC_ALL=C).
# The page cache is warmed first; the commands take turns in every round, and
# the median and the spread of the wall times over the rounds are printed
# with the median processor time, then the ratios and the peak resident
# memory of a linktrail run.
#
# Every linktrail run starts from the same state: an empty data directory and
# a fresh copy of the corpus' bench.cfg (the scan appends the areas it meets
# as new). Preparing that is not timed. With faketime installed, one more row
# shows the daily case: the bases and configuration a run left yesterday, so
# that every area with mail is saved over its old base.
#
# The floor reader also runs with 2, 4 and 8 threads (the parallel limit of
# reading on this machine); those rows are shown as ratios to the floor, and
# linktrail's time as a ratio to the floor of 8 threads too.
#
# Usage: bench/run-scan-bench.sh [--packets N] [--size BYTES[K|M|G]] [--seed N]
#            [--routes trees|feed|random] [--crafted HOPS] [--program FILE]
#            [--rounds N] [--corpus DIR] [--no-double] [--no-build]
#   --routes     how the corpus' routes run: trees (one distribution tree per
#                link, the default), feed (a hub's feed tree of 2,000 systems
#                under four links, some with a second feed), random (every
#                route drawn at random from 400 systems: nearly all new)
#   --crafted    instead of the corpus: one packet of HOPS hops chosen to crowd
#                the hop table, timed against the same packet with random
#                systems (bench/gen_hostile.cc)
#   --program    the linktrail program to time (default: the bench build's)
#   --no-double  skip the run on a corpus of twice the packets and bytes
#   --corpus     where the corpora are kept (default $TMPDIR/linktrail-bench-corpus,
#                /tmp without TMPDIR: a full corpus and its double take 1.5 GB);
#                a corpus is generated again only when its parameters changed
set -euo pipefail
export LC_ALL=C
root=$(cd "$(dirname "$0")/.." && pwd)
packets=20000
size=512M
seed=1
rounds=7
double=1
build=1
routes=trees
crafted=
program=
corpora=${TMPDIR:-/tmp}/linktrail-bench-corpus
while [ $# -gt 0 ]; do
  case $1 in
    --packets) packets=$2; shift 2 ;;
    --size) size=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --routes) routes=$2; shift 2 ;;
    --crafted) crafted=$2; shift 2 ;;
    --program) program=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --corpus) corpora=$2; shift 2 ;;
    --no-double) double=0; shift ;;
    --no-build) build=0; shift ;;
    *) sed -n '2,/^set /p' "$0" | sed '$d' >&2; exit 2 ;;
  esac
done

bin=$root/build/bench
if [ "$build" = 1 ]; then
  cmake --preset bench >/dev/null
  cmake --build --preset bench >/dev/null
fi
linktrail=${program:-$bin/linktrail}
floor=$bin/bench/linktrail-read-floor
generate=$bin/bench/linktrail-gen-inbound
hostile=$bin/bench/linktrail-gen-hostile
case $routes in
  trees) nodes=400; floor_target=0.6 ;;
  feed) nodes=2004; floor_target=1.0 ;;
  random) nodes=400; floor_target=1.0 ;;
  *) echo "unknown --routes $routes" >&2; exit 2 ;;
esac

# bytes of a size with an optional K, M or G suffix
bytes() {
  local n=${1%[KMG]}
  case $1 in
    *G) echo $((n << 30)) ;;
    *M) echo $((n << 20)) ;;
    *K) echo $((n << 10)) ;;
    *) echo "$n" ;;
  esac
}

# corpus DIR PACKETS BYTES: generates it unless it is there with these parameters
corpus() {
  local stamp
  stamp="$2 $3 $seed $routes $(cksum <"$generate")"
  if [ "$(cat "$1/stamp" 2>/dev/null)" != "$stamp" ]; then
    rm -rf "$1"
    "$generate" --out "$1" --packets "$2" --size "$3" --seed "$seed" \
      --routes "$routes" --nodes "$nodes" >&2
    echo "$stamp" >"$1/stamp"
  fi
}

mkdir -p "$corpora"
suffix=
[ "$routes" != trees ] && suffix=-$routes
one=$corpora/p$packets-s$(bytes "$size")-seed$seed$suffix
[ -z "$crafted" ] && corpus "$one" "$packets" "$(bytes "$size")"
two=
if [ "$double" = 1 ] && [ -z "$crafted" ]; then
  two=$corpora/p$((packets * 2))-s$(($(bytes "$size") * 2))-seed$seed$suffix
  corpus "$two" $((packets * 2)) $(($(bytes "$size") * 2))
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Microseconds of wall time and of processor time (user and system, its
# children included) of one command, as "wall cpu"; its output is discarded.
# Other work on a shared machine stretches the wall time far more than the
# processor time, so the second column shows the program's own cost.
measure() {
  local TIMEFORMAT='%3U %3S' start end user sys
  start=${EPOCHREALTIME/./}
  { time "$@" >/dev/null 2>&1; } 2>"$work/cpu"
  end=${EPOCHREALTIME/./}
  read -r user sys <"$work/cpu"
  echo "$((end - start)) $(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%d", (u + s) * 1e6 }')"
}
declare -A times cpus med cpu_med
# timed NAME COMMAND...: one round of a row
timed() {
  local name=$1 wall cpu
  shift
  read -r wall cpu <<<"$(measure "$@")"
  times[$name]+=" $wall"
  cpus[$name]+=" $cpu"
}

# A fresh data directory and configuration for a linktrail run on corpus $1.
prepare() {
  rm -rf "$work/run"
  mkdir -p "$work/run/data"
  cp "$1/bench.cfg" "$work/run/bench.cfg"
}
scan_save() { (cd "$work/run" && "$linktrail" -c bench.cfg); }
# The state a run on the same corpus left yesterday (made once, by faketime).
prepare_yesterday() {
  rm -rf "$work/run"
  cp -r "$work/yesterday" "$work/run"
}
# What a sysop would type in the inbound directory.
cat_all() { (cd "$1/inbound" && cat -- *.pkt); }
grep_paths() { (cd "$1/inbound" && grep -a -o $'\x01PATH:[^\r]*' -- *.pkt | wc -l); }

# "median min max" of a list of microsecond counts, in seconds
stats() { echo "$1" | tr ' ' '\n' | grep . | sort -n | awk '{ v[NR] = $1 } END {
  m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
  printf "%.4f %.4f %.4f\n", m / 1e6, v[1] / 1e6, v[NR] / 1e6 }'; }

# The crafted inbound: the scan of one packet whose hops crowd the hop table,
# against the same number of hops between random systems. Its cost must stay
# linear: the ratio is the measure.
if [ -n "$crafted" ]; then
  for kind in crowd random; do
    dir=$work/$kind
    mkdir -p "$dir/inbound"
    "$hostile" "$kind" "$crafted" "$dir/inbound/00000001.pkt"
    printf 'Address 5020/1\nPktPath %s/\nDataDir data\nLog bench.log\nKillPkt No\nArea HOSTILE 90\n' \
      "$dir/inbound" >"$dir/bench.cfg"
  done
  echo "crafted: $(wc -c <"$work/crowd/inbound/00000001.pkt") bytes, $crafted hops crowding the hop table"
  for ((r = 1; r <= rounds; r++)); do
    for kind in crowd random; do
      rm -rf "$work/run"
      mkdir -p "$work/run/data"
      cp "$work/$kind/bench.cfg" "$work/run/bench.cfg"
      timed "$kind" scan_save
    done
  done
  printf '  %-30s %8s %8s %8s %8s\n' "" median min max cpu
  for kind in crowd random; do
    read -r m lo hi <<<"$(stats "${times[$kind]}")"
    read -r c _ <<<"$(stats "${cpus[$kind]}")"
    med[$kind]=$m
    printf '  %-30s %8.3f %8.3f %8.3f %8.3f\n' "linktrail, $kind hops" "$m" "$lo" "$hi" "$c"
  done
  awk -v a="${med[crowd]}" -v b="${med[random]}" \
    'BEGIN { r = a / b; printf "  %-26s %6.2f   (target <= 3) %s\n", "crowd / random", r, r <= 3 ? "ok" : "MISSED" }'
  exit 0
fi

summary() {  # name dir: "packets bytes largest"
  find "$1/inbound" -name '*.pkt' -printf '%s\n' |
    awk '{ n++; t += $1; if ($1 > m) m = $1 } END { printf "%d %d %d\n", n, t, m }'
}

check_run() {  # corpus: one untimed run, which must succeed and write bases
  prepare "$1"
  if ! scan_save >"$work/console" 2>"$work/errors"; then
    echo "linktrail failed on $1:" >&2
    cat "$work/errors" >&2
    exit 1
  fi
  ls "$work/run/data" | grep -c '\.ptb$' || true
}

read -r n_packets n_bytes largest < <(summary "$one")
echo "corpus: $n_packets packets, $n_bytes bytes, largest packet $largest bytes ($one)"
bases=$(check_run "$one")
echo "linktrail wrote $bases bases; log: $(grep -h 'Packets:' "$work/run/bench.log" | tr -s ' ')"
[ -n "$two" ] && check_run "$two" >/dev/null

# Warm the page cache with both corpora.
cat_all "$one" >/dev/null
[ -n "$two" ] && cat_all "$two" >/dev/null

names=(floor floor-2 floor-4 floor-8 cat grep linktrail linktrail-events)
[ -n "$two" ] && names+=(linktrail-2x)
if command -v faketime >/dev/null; then
  prepare "$one"
  (cd "$work/run" && faketime -f -1d "$linktrail" -c bench.cfg >/dev/null)
  rm -f "$work/run/bench.log"
  mv "$work/run" "$work/yesterday"
  names+=(linktrail-daily)
fi
for ((r = 1; r <= rounds; r++)); do
  timed floor "$floor" "$one/inbound"
  for t in 2 4 8; do timed floor-$t "$floor" --threads $t "$one/inbound"; done
  timed cat cat_all "$one"
  timed grep grep_paths "$one"
  prepare "$one"
  timed linktrail scan_save
  # The same run with the event file: every route looked at for a loop.
  prepare "$one"
  echo EventFile >>"$work/run/bench.cfg"
  timed linktrail-events scan_save
  if [ -n "$two" ]; then
    prepare "$two"
    timed linktrail-2x scan_save
  fi
  if [ -d "$work/yesterday" ]; then
    prepare_yesterday
    timed linktrail-daily scan_save
  fi
done

echo
echo "$rounds rounds, page cache warm, LC_ALL=C; seconds of wall time, and the"
echo "median of the processor time (user + system):"
printf '  %-30s %8s %8s %8s %8s\n' "" median min max cpu
for name in "${names[@]}"; do
  read -r m lo hi <<<"$(stats "${times[$name]}")"
  read -r c _ <<<"$(stats "${cpus[$name]}")"
  med[$name]=$m
  cpu_med[$name]=$c
  case $name in
    floor) label="floor reader" ;;
    floor-*) label="floor reader, ${name#floor-} threads" ;;
    cat) label="cat *.pkt > /dev/null" ;;
    grep) label="grep -a -o ^APATH | wc -l" ;;
    linktrail) label="linktrail scan+save" ;;
    linktrail-events) label="linktrail with EventFile" ;;
    linktrail-2x) label="linktrail, corpus doubled" ;;
    linktrail-daily) label="linktrail, bases of yesterday" ;;
  esac
  printf '  %-30s %8.3f %8.3f %8.3f %8.3f\n' "$label" "$m" "$lo" "$hi" "$c"
done

ratio() { awk -v a="$1" -v b="$2" -v t="$3" -v what="$4" \
  'BEGIN { r = a / b; printf "  %-26s %6.2f   (target <= %s) %s\n", what, r, t, r <= t ? "ok" : "MISSED" }'; }
echo
ratio "${med[linktrail]}" "${med[floor]}" "$floor_target" "linktrail / floor"
ratio "${med[linktrail]}" "${med[cat]}" 0.5 "linktrail / cat"
ratio "${med[linktrail]}" "${med[grep]}" 0.3 "linktrail / grep"
[ -n "$two" ] && ratio "${med[linktrail-2x]}" "${med[linktrail]}" 2.05 "doubled / single corpus"
for t in 2 4 8; do
  awk -v a="${med[floor-$t]}" -v b="${med[floor]}" -v t=$t \
    'BEGIN { printf "  %-26s %6.2f   (no target: the parallel limit)\n", "floor, " t " threads / floor", a / b }'
done
awk -v a="${med[linktrail]}" -v b="${med[floor-8]}" \
  'BEGIN { printf "  %-26s %6.2f   (no target: 1 is reading alone, on 8 threads)\n", "linktrail / 8-thread floor", a / b }'
awk -v a="${cpu_med[linktrail]}" -v b="${cpu_med[floor]}" \
  'BEGIN { printf "  %-26s %6.2f   (no target: processor time)\n", "linktrail / floor, cpu", a / b }'
awk -v a="${med[linktrail-events]}" -v b="${med[linktrail]}" \
  'BEGIN { printf "  %-26s %6.2f   (no target: the loop check)\n", "EventFile / without", a / b }'
[ -d "$work/yesterday" ] && awk -v a="${med[linktrail-daily]}" -v b="${med[floor]}" \
  'BEGIN { printf "  %-26s %6.2f   (no target: saves over old bases)\n", "daily run / floor", a / b }'

prepare "$one"
(cd "$work/run" && /usr/bin/time -f '%M' -o "$work/rss" "$linktrail" -c bench.cfg >/dev/null)
rss_kb=$(tail -1 "$work/rss")
# The bound: 32 MB, the read-ahead's byte cap (LINKTRAIL_READ_AHEAD, 16 MiB
# unless set) and 64 bytes per record stored (a record is 20 bytes on disk).
records=$(($(cat "$work/run/data/"*.ptb | wc -c) / 20))
ring=$(echo "${LINKTRAIL_READ_AHEAD:-8,192,16777216}" | awk -F, '{ print ($1 == 0 ? 0 : (NF >= 3 ? $3 : 16777216)) }')
awk -v k="$rss_kb" -v r="$records" -v g="$ring" 'BEGIN {
  limit = 32 + g / 1048576 + r * 64 / 1048576; mb = k / 1024
  printf "  %-26s %6.1f MB (target <= 32 MB + ring %.0f MB + %d records x 64 B = %.1f MB) %s\n",
    "peak resident memory", mb, g / 1048576, r, limit, mb <= limit ? "ok" : "MISSED" }'

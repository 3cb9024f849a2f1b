#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for a bounded time on its seed
# corpus: the crafted seeds, the packets written by real tossers and the
# example configuration. Fails when a target finds a crash, a hang, a leak or
# a broken property; the input that did it is kept in build/fuzz/findings.
# Usage: scripts/ci-fuzz.sh [SECONDS]   (per target, default 60)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
targets=(packet route base config nodelist jam msg)

scripts/install-deps.sh all

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j4 --target linktrail-fuzz-seeds "${targets[@]/#/linktrail-fuzz-}"

bin=build/fuzz/fuzz
work=$(mktemp -d)
# The run states' scratch files are written for every input: in memory when
# the machine has a tmpfs for that.
scratch=$(mktemp -d /dev/shm/linktrail-fuzz.XXXXXX 2>/dev/null || mktemp -d)
trap 'rm -rf "$work" "$scratch"' EXIT
"$bin/linktrail-fuzz-seeds" "$work/seeds"
cp tests/data/*.pkt examples/inbound/*.pkt "$work/seeds/packet/"
cp examples/linktrail.cfg "$work/seeds/config/"
findings=build/fuzz/findings
mkdir -p "$findings"

failed=0
passed=0
for target in "${targets[@]}"; do
  mkdir -p "$work/corpus/$target"
  log=$work/$target.log
  dict=()
  case $target in packet | route) dict=(-dict=fuzz/fidonet.dict) ;; esac
  echo "=== fuzz $target: $seconds s"
  # TMPDIR holds the scratch directory of the target's run state.
  if TMPDIR=$scratch "$bin/linktrail-fuzz-$target" -max_total_time="$seconds" -timeout=10 \
      -rss_limit_mb=2048 -max_len=8192 -print_final_stats=1 "${dict[@]}" \
      -artifact_prefix="$findings/$target-" "$work/corpus/$target" "$work/seeds/$target" \
      >"$log" 2>&1; then
    grep -E '^(stat::number_of_executed_units|Done )' "$log" || true
    passed=$((passed + 1))
  else
    tail -n 40 "$log"
    echo "ci-fuzz.sh: $target failed; the input is in $findings" >&2
    failed=$((failed + 1))
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]

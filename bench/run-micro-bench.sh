#!/usr/bin/env bash
# Builds the bench preset and runs the micro-benchmarks (Google Benchmark);
# every argument goes to the benchmark program, for instance
#   bench/run-micro-bench.sh --benchmark_filter=RecordSearch --benchmark_repetitions=5
# With --no-build first, the program is run as it was last built.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" = --no-build ]; then
  shift
else
  cmake --preset bench >/dev/null
  cmake --build --preset bench >/dev/null
fi
exec "$root/build/bench/bench/linktrail-micro-bench" "$@"

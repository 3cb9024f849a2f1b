#!/usr/bin/env bash
# Checks that the benchmarks build and run, on a small corpus and with very
# short micro-benchmark runs. No timing is judged here: the figures are in
# doc/performance.md and come from full runs of bench/run-scan-bench.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh all
cmake --preset bench >/dev/null
cmake --build --preset bench
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
bench/run-scan-bench.sh --no-build --packets 100 --size 2M --rounds 1 --corpus "$corpus"
bench/run-micro-bench.sh --no-build --benchmark_min_time=0.001

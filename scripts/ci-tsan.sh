#!/usr/bin/env bash
# Builds the tsan preset (clang: ThreadSanitizer, and the thread-safety
# analysis of the annotated locks and thread roles as errors) and runs the
# whole test suite on it: the unit tests, among them the read-ahead and
# recorder tests with rings, batches and queues of one or two, and the
# end-to-end and fault runs of the instrumented programs under every
# read-ahead setting. A race, a lock-order inversion or a thread that reaches
# into another's state fails the check. The suite takes about a minute here.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh all
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j8
ctest --preset tsan

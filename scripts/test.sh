#!/usr/bin/env bash
# Builds every program and runs every test (unit and end-to-end, per build).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh all
cmake --preset default
cmake --build --preset default
ctest --preset default

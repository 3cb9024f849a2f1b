#!/usr/bin/env bash
# The peer recipes of the README and linktrail-copy(1), run with Debian's own
# binkd and crashmail: the mailer's exec hook between two binkd nodes on
# 127.0.0.1, and the tosser's BEFORETOSS hook with plain packets and bundles
# (tests/peers/). Each run of a peer is bounded in time.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh binkd crashmail zip unzip
cmake --preset default >/dev/null
cmake --build --preset default --target linktrail >/dev/null
for recipe in binkd crashmail; do
  timeout 120 bash "tests/peers/${recipe}_test.sh" build/release/linktrail packaging/linktrail-copy
done

#!/usr/bin/env bash
# The peer recipes of the README and linktrail-copy(1), run with Debian's own
# binkd and crashmail: the mailer's exec hook between two binkd nodes on
# 127.0.0.1, and the tosser's BEFORETOSS hook with plain packets and bundles
# (tests/peers/); the route events of crashmail traffic over simulated days;
# then the package's hook lines as written, with no hook
# installed, as after the package was removed: every message must still be
# tossed (scripts/ci-deb.sh runs them with the package too). Each run of a
# peer is bounded in time.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh binkd crashmail zip unzip faketime
cmake --preset default >/dev/null
cmake --build --preset default --target linktrail >/dev/null
for recipe in binkd crashmail; do
  timeout 120 bash "tests/peers/${recipe}_test.sh" build/release/linktrail packaging/linktrail-copy
done
# The route events of real traffic over simulated days.
timeout 300 bash tests/peers/events_test.sh build/release/linktrail

line_of() { sed -n -e 's|@LINKTRAIL_BINDIR@|/usr/bin|' -e "/^$1 /p" "packaging/hooks/$2.in"; }
if [ -e /usr/bin/linktrail-copy ]; then
  echo "ci-peers.sh: /usr/bin/linktrail-copy is installed; the hook lines without it are left to scripts/ci-deb.sh"
else
  queue=$(mktemp -d "${TMPDIR:-/tmp}/linktrail-queue.XXXXXX")
  trap 'rm -rf "$queue"' EXIT
  timeout 120 bash tests/peers/recipes_test.sh missing "$queue" \
    "$(line_of exec binkd-hook.cfg)" "$(line_of BEFORETOSS crashmail-hook.prefs)"
fi

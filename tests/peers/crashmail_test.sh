#!/usr/bin/env bash
# The tosser recipe: crashmail runs the copy hook for every packet it tosses
# (BEFORETOSS "linktrail-copy ... %f"), for packets that arrive plain and for
# the packets of ZIP bundles. The tosser must still toss every message, also
# when the hook cannot copy, and Linktrail's report must show both links.
#
# Usage: tests/peers/crashmail_test.sh LINKTRAIL LINKTRAIL-COPY
set -euo pipefail
linktrail=$(realpath "$1")
hook=$(realpath "$2")
for tool in crashmail crashwrite zip unzip; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 77; }
done
# crashmail keeps only the first 79 characters of a BEFORETOSS command: the
# scratch directory and the hook get short names.
top=$(mktemp -d /tmp/ltcm.XXXXXX)
trap '[ -n "${KEEP:-}" ] || rm -rf "$top"' EXIT
# shellcheck source=tests/peers/nodes.sh
source "$(dirname "$0")/nodes.sh"
fail() {
  echo "crashmail recipe: $*" >&2
  exit 1
}

lt_node "$top/lt"
ln -s "$hook" "$top/copy"
command="$top/copy -c $top/lt/linktrail.cfg %f"
[ ${#command} -le 79 ] || fail "the BEFORETOSS command is longer than crashmail keeps: $command"
# 5020/2 sends plain packets, 5030/7 ZIP bundles; 5020/1 tosses with the hook.
cm_node plain 2:5020/2 2:5020/1 ""
cm_node zipped 2:5030/7 2:5020/1 ZIP
cm_node final 2:5020/1 "2:5020/2 2:5030/7" "" "BEFORETOSS \"$command\""
cm_post plain 2:5020/2 3
cm_post zipped 2:5030/7 4
[ "$(cm_deliver plain "$top/final/inbound")" -ge 1 ] || fail "5020/2 queued nothing"
[ "$(cm_deliver zipped "$top/final/inbound")" -ge 1 ] || fail "5030/7 queued nothing"
compgen -G "$top/final/inbound/*.su?" >/dev/null || fail "5030/7 sent no bundle"

(cd "$top/final" && crashmail SETTINGS crashmail.prefs TOSS) >"$top/toss.out" 2>&1 ||
  { cat "$top/toss.out" >&2; fail "crashmail failed"; }
grep -q 'BEFORETOSS command failed' "$top/final/crashmail.log" && fail "the hook stopped the toss"
[ "$(count "$top"/final/area/*.msg)" -eq 7 ] || fail "tossed $(count "$top"/final/area/*.msg) of 7 messages"
[ -z "$(ls -A "$top/final/inbound")" ] || fail "mail left in the inbound: $(ls "$top/final/inbound")"
[ "$(count "$top"/lt/queue/*.pkt)" -ge 2 ] || fail "the hook queued $(count "$top"/lt/queue/*.pkt) packets"

report=$(lt_report "$top/lt") || fail "linktrail failed"
for link in 5020/2 5030/7; do
  grep -q "$link" <<<"$report" || fail "the report does not show the link $link: $report"
done
grep -q 'Messages:     7' "$top/lt/linktrail.log" || fail "linktrail did not read 7 messages: $(cat "$top/lt/linktrail.log")"

# A hook that cannot copy (its queue is gone) must not cost the tosser a
# single message.
rm -rf "$top/lt/queue"
cm_post plain 2:5020/2 2
cm_deliver plain "$top/final/inbound" >/dev/null
(cd "$top/final" && crashmail SETTINGS crashmail.prefs TOSS) >"$top/toss.out" 2>&1 ||
  { cat "$top/toss.out" >&2; fail "crashmail failed with the queue gone"; }
grep -q 'BEFORETOSS command failed' "$top/final/crashmail.log" && fail "the failed copy stopped the toss"
[ "$(count "$top"/final/area/*.msg)" -eq 9 ] || fail "with the queue gone, tossed $(count "$top"/final/area/*.msg) of 9"
grep -q "linktrail-copy: cannot copy" "$top/toss.out" || fail "the failed copy was not reported"
echo "crashmail recipe: 9 of 9 messages tossed, plain and bundled; the report shows 5020/2 and 5030/7"

#!/usr/bin/env bash
# The mailer recipe: two binkd nodes on 127.0.0.1, each on a port of its own;
# 5020/2 sends its echomail to 5020/1, whose binkd runs the copy hook for
# every received packet (exec "linktrail-copy ... *F" *.pkt *.PKT). The packet
# must stay in the inbound for the tosser, which tosses every message, and
# Linktrail's report must show the link. Every binkd run is bounded in time.
#
# Usage: tests/peers/binkd_test.sh LINKTRAIL LINKTRAIL-COPY
set -euo pipefail
linktrail=$(realpath "$1")
hook=$(realpath "$2")
for tool in binkd crashmail crashwrite; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 77; }
done
top=$(mktemp -d "${TMPDIR:-/tmp}/linktrail-binkd.XXXXXX")
server=
cleanup() {
  [ -z "$server" ] || kill "$server" 2>/dev/null || true
  [ -z "$server" ] || wait "$server" 2>/dev/null || true
  [ -n "${KEEP:-}" ] || rm -rf "$top"
}
trap cleanup EXIT
# shellcheck source=tests/peers/nodes.sh
source "$(dirname "$0")/nodes.sh"
fail() {
  echo "binkd recipe: $*" >&2
  exit 1
}

# Two ports next to each other, away from binkp's own 24554.
port_a=$((30000 + RANDOM % 10000 * 2))
port_b=$((port_a + 1))

lt_node "$top/lt"
cm_node sender 2:5020/2 2:5020/1 ""
cm_node final 2:5020/1 2:5020/2 ""
binkd_node sender 2:5020/2 "$port_a" 2:5020/1 "$port_b"
binkd_node final 2:5020/1 "$port_b" 2:5020/2 "$port_a" \
  "exec \"$hook -d $top/lt/queue *F\" *.pkt *.PKT"

cm_post sender 2:5020/2 5
compgen -G "$top/sender/outbound/*" >/dev/null || fail "5020/2 queued nothing"

timeout 60 binkd -s "$top/final/binkd.cfg" >"$top/server.out" 2>&1 &
server=$!
for _ in $(seq 50); do
  grep -q "servmgr listen on" "$top/final/binkd.log" 2>/dev/null && break
  sleep 0.1
done
timeout 30 binkd -p -P 2:5020/1 "$top/sender/binkd.cfg" >"$top/client.out" 2>&1 ||
  { cat "$top/client.out" "$top/sender/binkd.log" >&2; fail "the poll failed"; }
for _ in $(seq 50); do
  compgen -G "$top/lt/queue/*.pkt" >/dev/null && break
  sleep 0.1
done
kill "$server" 2>/dev/null || true
wait "$server" 2>/dev/null || true
server=

compgen -G "$top/final/inbound/*.pkt" >/dev/null ||
  { cat "$top/final/binkd.log" >&2; fail "no packet stayed in the inbound for the tosser"; }
grep -q 'error unlinking' "$top/final/binkd.log" && fail "binkd could not keep the packet"
[ "$(count "$top"/lt/queue/*.pkt)" -eq "$(count "$top"/final/inbound/*.pkt)" ] ||
  fail "the hook queued $(count "$top"/lt/queue/*.pkt) of $(count "$top"/final/inbound/*.pkt) packets"
for p in "$top"/final/inbound/*.pkt; do
  found=0
  for c in "$top"/lt/queue/*.pkt; do cmp -s "$p" "$c" && found=1; done
  [ "$found" -eq 1 ] || fail "no whole copy of $(basename "$p")"
done

(cd "$top/final" && crashmail SETTINGS crashmail.prefs TOSS) >"$top/toss.out" 2>&1 ||
  { cat "$top/toss.out" >&2; fail "crashmail failed"; }
[ "$(count "$top"/final/area/*.msg)" -eq 5 ] || fail "tossed $(count "$top"/final/area/*.msg) of 5 messages"
report=$(lt_report "$top/lt") || fail "linktrail failed"
grep -q 5020/2 <<<"$report" || fail "the report does not show the link 5020/2: $report"
echo "binkd recipe: the packet crossed 127.0.0.1:$port_b, stayed for the tosser (5 of 5 tossed); the report shows 5020/2"

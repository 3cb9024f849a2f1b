#!/usr/bin/env bash
# The hook lines of the documentation, each run as it is written: binkd's
# exec line in a binkd node that receives a packet from another over
# 127.0.0.1, and crashmail's BEFORETOSS line in a node that tosses plain
# packets and ZIP bundles. Whether the installed hook copies every packet
# into QUEUE or the hook is gone (its package removed), the tosser must toss
# every message and leave nothing in the inbound. Run as the node's user, as
# the mailer and the tosser run.
#
# Usage: tests/peers/recipes_test.sh copied|missing QUEUE EXEC-LINE BEFORETOSS-LINE
set -euo pipefail
[ $# -eq 4 ] || { echo "usage: $0 copied|missing QUEUE EXEC-LINE BEFORETOSS-LINE" >&2; exit 2; }
expect=$1
queue=$2
exec_line=$3
beforetoss_line=$4
case $expect in copied | missing) ;; *) echo "$0: copied or missing, not $expect" >&2; exit 2 ;; esac
for tool in binkd crashmail crashwrite zip unzip; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 77; }
done
top=$(mktemp -d "${TMPDIR:-/tmp}/linktrail-recipes.XXXXXX")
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
  echo "recipes ($expect hook): $*" >&2
  exit 1
}
queued() { find "$queue" -maxdepth 1 -name '*.pkt' -newer "$top/mark" | wc -l; }

# binkd: 5020/2 sends three messages to 5020/1, whose binkd has the exec line.
port_a=$((30000 + RANDOM % 10000 * 2))
port_b=$((port_a + 1))
cm_node bsender 2:5020/2 2:5020/1 ""
cm_node bfinal 2:5020/1 2:5020/2 ""
binkd_node bsender 2:5020/2 "$port_a" 2:5020/1 "$port_b"
binkd_node bfinal 2:5020/1 "$port_b" 2:5020/2 "$port_a" "$exec_line"
cm_post bsender 2:5020/2 3
touch "$top/mark"
sleep 1
timeout 60 binkd -s "$top/bfinal/binkd.cfg" >"$top/server.out" 2>&1 &
server=$!
for _ in $(seq 50); do
  grep -q "servmgr listen on" "$top/bfinal/binkd.log" 2>/dev/null && break
  sleep 0.1
done
timeout 30 binkd -p -P 2:5020/1 "$top/bsender/binkd.cfg" >"$top/client.out" 2>&1 ||
  { cat "$top/client.out" "$top/bsender/binkd.log" >&2; fail "the poll failed"; }
# The session's process runs the hook after the session and then closes.
for _ in $(seq 100); do
  grep -q "session closed" "$top/bfinal/binkd.log" && break
  sleep 0.1
done
kill "$server" 2>/dev/null || true
wait "$server" 2>/dev/null || true
server=
grep -q "session closed" "$top/bfinal/binkd.log" ||
  { cat "$top/bfinal/binkd.log" >&2; fail "binkd's session did not end"; }
received=$(count "$top"/bfinal/inbound/*.pkt)
[ "$received" -ge 1 ] || { cat "$top/bfinal/binkd.log" >&2; fail "no packet stayed in binkd's inbound"; }
grep -q "executing " "$top/bfinal/binkd.log" || fail "binkd did not run the exec line"
binkd_copies=$(queued)
(cd "$top/bfinal" && crashmail SETTINGS crashmail.prefs TOSS) >"$top/btoss.out" 2>&1 ||
  { cat "$top/btoss.out" >&2; fail "crashmail failed after binkd"; }
[ "$(count "$top"/bfinal/area/*.msg)" -eq 3 ] ||
  fail "after binkd's exec line, tossed $(count "$top"/bfinal/area/*.msg) of 3 messages"
[ -z "$(ls -A "$top/bfinal/inbound")" ] || fail "binkd's mail left in the inbound: $(ls "$top/bfinal/inbound")"

# crashmail: 5020/2 sends plain packets, 5030/7 ZIP bundles to 5020/1, whose
# crashmail has the BEFORETOSS line.
touch "$top/mark"
sleep 1
cm_node plain 2:5020/2 2:5020/1 ""
cm_node zipped 2:5030/7 2:5020/1 ZIP
cm_node cfinal 2:5020/1 "2:5020/2 2:5030/7" "" "$beforetoss_line"
cm_post plain 2:5020/2 3
cm_post zipped 2:5030/7 4
[ "$(cm_deliver plain "$top/cfinal/inbound")" -ge 1 ] || fail "5020/2 queued nothing"
[ "$(cm_deliver zipped "$top/cfinal/inbound")" -ge 1 ] || fail "5030/7 queued nothing"
compgen -G "$top/cfinal/inbound/*.su?" >/dev/null || fail "5030/7 sent no bundle"
(cd "$top/cfinal" && crashmail SETTINGS crashmail.prefs TOSS) >"$top/ctoss.out" 2>&1 ||
  { cat "$top/ctoss.out" >&2; fail "crashmail failed"; }
if grep -q 'BEFORETOSS command failed' "$top/cfinal/crashmail.log"; then
  grep 'BEFORETOSS' "$top/cfinal/crashmail.log" >&2
  fail "the BEFORETOSS line stopped the toss"
fi
[ "$(count "$top"/cfinal/area/*.msg)" -eq 7 ] ||
  fail "with the BEFORETOSS line, tossed $(count "$top"/cfinal/area/*.msg) of 7 messages"
[ -z "$(ls -A "$top/cfinal/inbound")" ] || fail "crashmail's mail left in the inbound: $(ls "$top/cfinal/inbound")"
tossed=$(grep -c 'Tossing .*\.pkt' "$top/cfinal/crashmail.log")
crashmail_copies=$(queued)

if [ "$expect" = copied ]; then
  [ "$binkd_copies" -eq "$received" ] || fail "binkd's hook queued $binkd_copies of $received packets"
  [ "$crashmail_copies" -eq "$tossed" ] || fail "crashmail's hook queued $crashmail_copies of $tossed packets"
else
  [ "$binkd_copies" -eq 0 ] && [ "$crashmail_copies" -eq 0 ] ||
    fail "a missing hook queued $binkd_copies and $crashmail_copies packets"
fi
echo "recipes ($expect hook): binkd's exec line 3 of 3 messages tossed, crashmail's" \
  "BEFORETOSS line 7 of 7; $binkd_copies + $crashmail_copies packets queued"

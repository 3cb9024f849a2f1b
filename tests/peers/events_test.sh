#!/usr/bin/env bash
# Route events from real crashmail traffic over simulated days (faketime):
# this node 2:5020/1 posts in PEERS.TEST to 5020/2, which passes it on to
# 5030/7, and 5030/7 sends it back (its mail for a link that is not in the
# SEEN-BY reaches this node: a link that ignores SEEN-BY, as a wrong route of
# its mailer makes it); 5020/2 feeds this node every day, 5040/4 only on the
# first day (it goes silent, then ageing drops it), 5050/5 until day 12 (it
# goes silent). Linktrail scans and cleans every evening. The event file and
# -r must tell what the network did: the exact loop path, the new feeds, the
# silent and lost feeds, and nothing of the kind about the normal feed.
#
# Usage: tests/peers/events_test.sh LINKTRAIL
set -euo pipefail
linktrail=$(realpath "$1")
for tool in crashmail crashwrite faketime; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 77; }
done
libfaketime=$(compgen -G '/usr/lib/*/faketime/libfaketime.so.1' | head -1) ||
  { echo "libfaketime is not installed" >&2; exit 77; }
top=$(mktemp -d /tmp/ltev.XXXXXX)
trap '[ -n "${KEEP:-}" ] || rm -rf "$top"' EXIT
# shellcheck source=tests/peers/nodes.sh
source "$(dirname "$0")/nodes.sh"
export TZ=UTC LC_ALL=C
fail() {
  echo "route events: $*" >&2
  exit 1
}

cm_node own 2:5020/1 "2:5020/2" ""
cm_node hub 2:5020/2 "2:5020/1 2:5030/7" ""
cm_node back 2:5030/7 "2:5020/2 2:5099/9" ""
cm_node quiet 2:5040/4 "2:5020/1" ""
cm_node gone 2:5050/5 "2:5020/1" ""
mkdir -p "$top/lt/queue" "$top/lt/data"
printf 'Address 2:5020/1\nPktPath %s/lt/queue/\nDataDir %s/lt/data/\nLog %s/lt/lt.log\n%s\n' \
  "$top" "$top" "$top" "KillPkt Yes
Default 10
SilentDays 7
EventFile
ChangeDays 30" >"$top/lt/linktrail.cfg"

# deliver NAME NET NODE TARGET: the packets NAME queued for NET/NODE (its BSO
# flow file, or a plain .out) move into TARGET, as a mailer would.
delivered=0
deliver() {
  local base flow line file
  base=$top/$1/outbound/$(printf '%04x%04x' "$2" "$3")
  for flow in "$base".?lo; do
    [ -e "$flow" ] || continue
    while IFS= read -r line; do
      file=${line#[\^#~]}
      [ -e "$file" ] || continue
      delivered=$((delivered + 1))
      mv "$file" "$4/$(printf '%08x' "$delivered").pkt"
    done <"$flow"
    rm -f "$flow"
  done
  for file in "$base".?ut; do
    [ -e "$file" ] || continue
    delivered=$((delivered + 1))
    mv "$file" "$4/$(printf '%08x' "$delivered").pkt"
  done
}
toss() {
  crashmail SETTINGS "$top/$1/crashmail.prefs" TOSS >/dev/null 2>&1 || fail "crashmail failed at $1"
}

days=21
for day in $(seq 1 $days); do
  date=$(date -u -d "2026-12-01 + $((day - 1)) days" +%F)
  # The clock of the day for the tossers' helpers as well (a function cannot
  # be started by faketime itself).
  at() {
    local stamp="$date $1"
    shift
    FAKETIME=$stamp LD_PRELOAD=$libfaketime "$@"
  }
  at 09:00:01 cm_post hub 2:5020/2 1
  deliver hub 5020 1 "$top/lt/queue"
  if [ "$day" -eq 1 ]; then
    at 09:00:02 cm_post quiet 2:5040/4 1
    deliver quiet 5020 1 "$top/lt/queue"
  fi
  if [ "$day" -le 12 ]; then
    at 09:00:03 cm_post gone 2:5050/5 1
    deliver gone 5020 1 "$top/lt/queue"
  fi
  if [ "$day" -eq 3 ]; then
    # This node's own message goes round and comes back.
    at 10:00:00 cm_post own 2:5020/1 1
    deliver own 5020 2 "$top/hub/inbound"
    at 10:00:07 toss hub
    deliver hub 5030 7 "$top/back/inbound"
    at 10:00:14 toss back
    deliver back 5099 9 "$top/lt/queue"
    deliver back 5020 2 "$top/hub/inbound"
  fi
  # The hub's other mail for 5030/7 is passed over: it changes no route here.
  rm -f "$top/hub/outbound"/* "$top/back/outbound"/*
  at 23:00:00 "$linktrail" -c "$top/lt/linktrail.cfg" -l >"$top/lt/console" 2>&1 ||
    { cat "$top/lt/console" >&2; fail "linktrail failed on day $day"; }
done
[ -z "$(ls -A "$top/lt/queue")" ] || fail "packets left in the queue: $(ls "$top/lt/queue")"

# The events without their times, and the -r of the last evening.
# The packets of one evening are listed in the order of the directory: the
# lines are compared sorted.
events=$(sed -E 's/^([0-9-]+) [0-9:]+ /\1 /' "$top/lt/data/LinktrailEvents.txt" |
  sed -E 's/ [^ ]+\.pkt / PACKET /' | sort)
msgid=$(grep -a -h -o $'\x01MSGID: [^\r]*' "$top"/own/area/*.msg | head -1)
msgid=${msgid#$'\x01'MSGID: }
[ -n "$msgid" ] || fail "the own message has no MSGID"
expected="2026-12-01 new-area PEERS.TEST
2026-12-01 new-feed PEERS.TEST 5020/2
2026-12-01 new-feed PEERS.TEST 5040/4
2026-12-01 new-feed PEERS.TEST 5050/5
2026-12-03 loop PEERS.TEST 1 5020/1,5020/2,5030/7,5020/1 PACKET $msgid
2026-12-03 new-feed PEERS.TEST 5030/7
2026-12-09 silent-feed PEERS.TEST 5040/4 2026-12-01
2026-12-11 silent-feed PEERS.TEST 5030/7 2026-12-03
2026-12-12 lost-feed PEERS.TEST 5040/4 2026-12-01
2026-12-14 lost-feed PEERS.TEST 5030/7 2026-12-03
2026-12-20 silent-feed PEERS.TEST 5050/5 2026-12-12"
[ "$events" = "$expected" ] || fail "the event file differs:
$events
expected:
$expected"
grep -E 'PEERS.TEST (silent|lost)-feed 5020/2|loop PEERS.TEST [0-9]+ 5020/2,5020/1' \
  "$top/lt/data/LinktrailEvents.txt" && fail "the normal feed 5020/2 is reported"

health=$(faketime -f "2026-12-$days 23:30:00" "$linktrail" -c "$top/lt/linktrail.cfg" -n -r) ||
  fail "linktrail -r failed: $health"
grep -qx 'Changes of the last 30 days: 11' <<<"$health" || fail "-r: $health"
grep -qx '2026-12-03 [0-9:]* PEERS.TEST: loop 5020/1 -> 5020/2 -> 5030/7 -> 5020/1, 1 message' \
  <<<"$health" || fail "-r does not name the loop: $health"
grep -qx 'PEERS.TEST: silent feed: 5050/5 -> 5020/1, 9 days' <<<"$health" || fail "-r: $health"
grep -E 'loop:|cycle:|5020/2 -> 5020/1' <<<"$health" && fail "-r reports the normal feed: $health"
echo "route events: $days days of crashmail traffic; the loop 5020/1 -> 5020/2 -> 5030/7 -> 5020/1," \
  "four new feeds, three silent and two lost feeds, as the network did"

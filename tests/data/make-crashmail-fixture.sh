#!/usr/bin/env bash
# Makes the small crashmail fixture of the scan tests: two tosser nodes,
# 2:5030/7 and 2:5020/2, and the node under test 2:5020/1 behind them.
#
#   2:5030/7 --FIDO.TEST--> 2:5020/2 --FIDO.TEST, LOCAL.CHAT, netmail--> 2:5020/1
#
# 2:5030/7 posts two FIDO.TEST messages and tosses them; 2:5020/2 posts a
# netmail to 2:5020/1, a FIDO.TEST and a LOCAL.CHAT message, and tosses them
# in one run together with what came from 2:5030/7, so the packet for
# 2:5020/1 holds the netmail in front of the echomail (PACKNETMAIL).
# The packets for 2:5020/1 are copied to DIR as crashmail-N.pkt.
#
# Every crashmail and crashwrite run sees a frozen clock (faketime) moved on
# by seven seconds per run, so the packets come out the same byte for byte.
# Usage: tests/data/make-crashmail-fixture.sh DIR
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 DIR" >&2; exit 2; }
for tool in crashmail crashwrite faketime; do
  command -v "$tool" >/dev/null || { echo "$0: $tool is not installed" >&2; exit 77; }
done
mkdir -p "$1"
out=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TZ=UTC LC_ALL=C

clock=$(date -u -d '2026-12-01 09:00:00' +%s)
at_next_second() {
  local stamp
  stamp=$(date -u -d "@$clock" '+%Y-%m-%d %H:%M:%S')
  clock=$((clock + 7))
  faketime -f "$stamp" "$@" >/dev/null
}

# node NAME AKA LINK AREA...: a node exporting every area to its one link
# downstream (2:5030/7 to 2:5020/2, 2:5020/2 to 2:5020/1).
node() {
  local name=$1 aka=$2 link=$3 dir=$work/$1
  shift 3
  mkdir -p "$dir"/{inbound,outbound,tmp,packets,post,netmail,bad}
  cat >"$dir/crashmail.prefs" <<PREFS
SYSOP "Sysop of $aka"
LOGFILE "$dir/crashmail.log"
LOGLEVEL 3
DUPEFILE "$dir/dupes" 500
DUPEMODE KILL
DEFAULTZONE 2
INBOUND "$dir/inbound"
OUTBOUND "$dir/outbound"
TEMPDIR "$dir/tmp"
CREATEPKTDIR "$dir/tmp"
PACKETDIR "$dir/packets"
STATSFILE "$dir/crashmail.stats"
AKA $aka
NODE $link "" "" PACKNETMAIL
ROUTE "$link" "$link" $aka
NETMAIL "NETMAIL" $aka MSG "$dir/netmail"
AREA "BAD" $aka MSG "$dir/bad"
PREFS
  local tag
  for tag in "$@"; do
    printf 'AREA "%s" %s\nEXPORT %s\n' "$tag" "$aka" "$link" >>"$dir/crashmail.prefs"
  done
}

# The packets a node's BinkleyTerm-style flow files send ("^" before the path:
# the mailer deletes them once sent).
packets_of() {
  find "$work/$1/outbound" -name '*.?lo' -exec cat {} + | sed 's/^[#^~]//' | tr -d '\r' | sort
}

node far 2:5030/7 2:5020/2 FIDO.TEST
node hub 2:5020/2 2:5020/1 FIDO.TEST LOCAL.CHAT

n=0
post() {  # post NODE ADDR AREA|"" SUBJECT
  n=$((n + 1))
  printf 'Message %d from %s.\nA line a route does not care about.\n' "$n" "$2" >"$work/text$n"
  local what=(AREA "$3")
  [ -n "$3" ] || what=(TOADDR 2:5020/1 TONAME "Sysop")
  at_next_second crashwrite DIR "$work/$1/post" "${what[@]}" FROMNAME "Sysop" FROMADDR "$2" \
    SUBJECT "$4" TEXT "$work/text$n" ORIGIN "Node $2"
}

# The netmail is posted first, so its packet is tossed first and the netmail
# stands in front of the echomail in the packet for 2:5020/1.
post hub 2:5020/2 "" "Netmail to the node"
post far 2:5030/7 FIDO.TEST "First from far"
post far 2:5030/7 FIDO.TEST "Second from far"
at_next_second crashmail SETTINGS "$work/far/crashmail.prefs" TOSSDIR "$work/far/post" NOSECURITY

# What 2:5030/7 sent and the hub's own posts go into one toss.
post hub 2:5020/2 FIDO.TEST "From the hub"
post hub 2:5020/2 LOCAL.CHAT "Local chat"
for pkt in $(packets_of far); do cp "$pkt" "$work/hub/post/"; done
at_next_second crashmail SETTINGS "$work/hub/crashmail.prefs" TOSSDIR "$work/hub/post" NOSECURITY

rm -f "$out"/crashmail-*.pkt
i=0
for pkt in $(packets_of hub); do
  i=$((i + 1))
  cp "$pkt" "$out/crashmail-$i.pkt"
done
[ "$i" -gt 0 ] || { echo "$0: no packet for 2:5020/1" >&2; exit 1; }
echo "$i packet(s) in $out"

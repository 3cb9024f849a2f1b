#!/usr/bin/env bash
# Shows a history import on the bundled example node (examples/): crashmail
# tosses the example's packets into JAM bases, then Linktrail reads the routes
# from the bases alone (no packets, no hook) and draws the same reports the
# packets give. Works on a scratch copy; the example itself is never changed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh native >/dev/null
command -v crashmail >/dev/null || { echo "example-history.sh: crashmail is not installed" >&2; exit 1; }
cmake --preset default >/dev/null
cmake --build --preset default --target linktrail >/dev/null
program=$PWD/build/release/linktrail
scratch=$(mktemp -d "${TMPDIR:-/tmp}/linktrail-history.XXXXXX")
cp -r examples/. "$scratch"
cd "$scratch"
echo "(working in $scratch)"
mkdir -p toss tmp packets outbound jam netmail bad empty bases-data
cp inbound/*.pkt toss/
# crashmail's own configuration of the example node, every echo area in a JAM base.
cat > crashmail.prefs <<'PREFS'
SYSOP "Sysop of 2:5020/1"
LOGFILE "crashmail.log"
DUPEFILE "dupes" 5000
DUPEMODE IGNORE
INBOUND "toss"
OUTBOUND "outbound"
TEMPDIR "tmp"
CREATEPKTDIR "tmp"
PACKETDIR "packets"
STATSFILE "crashmail.stats"
AKA 2:5020/1
NETMAIL "NETMAIL" 2:5020/1 MSG "netmail"
AREA "BAD" 2:5020/1 MSG "bad"
AREA "INTERZONE.TALK" 2:5020/1 JAM "jam/interzone.talk"
AREA "NET5020.LOCAL" 2:5020/1 JAM "jam/net5020.local"
AREA "R50/ADMIN" 2:5020/1 JAM "jam/r50.admin"
AREA "FIDOTEST" 2:5020/1 JAM "jam/fidotest"
PREFS
echo "=== crashmail SETTINGS crashmail.prefs TOSSDIR toss NOSECURITY"
crashmail SETTINGS crashmail.prefs TOSSDIR toss NOSECURITY >/dev/null
echo "JAM bases:" $(cd jam && ls *.jhr | sed 's/\.jhr$//')
# The example's configuration, but with an empty packet directory: every
# route comes from the bases.
sed -e 's/^PktPath .*/PktPath  empty/' -e 's/^DataDir .*/DataDir  bases-data/' \
    -e 's/^Log .*/Log      history.log/' linktrail.cfg > history.cfg
echo "MsgBases crashmail crashmail.prefs" >> history.cfg
echo "=== linktrail -c history.cfg -b '*'"
"$program" -c history.cfg -b '*'
echo "=== linktrail -c linktrail.cfg -b '*'   (the same node from its packets)"
"$program" -c linktrail.cfg -b '*' >/dev/null
# A base holds its hop records in the order they were met, and crashmail
# stored the messages in another order than the packets are listed: the same
# records, one 20-byte record a line, sorted.
records() { od -An -v -t x1 -w20 "$1" | sort; }
echo "=== the hops and reports from the message bases and from the packets"
for base in data/*.ptb; do
  name=${base#data/}
  if [ "$(records "$base")" = "$(records "bases-data/$name")" ]; then
    echo "$name: the same hops"
  else
    echo "$name: other hops" >&2
    exit 1
  fi
done
for report in data/*.pth; do
  name=${report#data/}
  if cmp -s "$report" "bases-data/$name"; then
    echo "$name: the same"
  else
    echo "$name: differs" >&2
    exit 1
  fi
done
echo "=== linktrail -c history.cfg -b '*'   (again: nothing new in the bases)"
"$program" -c history.cfg -b '*'

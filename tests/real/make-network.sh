#!/usr/bin/env bash
# Builds a small FidoNet network of crashmail nodes in a scratch directory,
# posts echomail and netmail, tosses and forwards it node by node, and leaves
# the packets that reach the final node 2:5020/1 untossed in its inbound.
#
# Usage: tests/real/make-network.sh DIR
#   DIR/nodes/<name>/   one directory per tosser node (crashmail.prefs, inbound, outbound)
#   DIR/inbound/        the final node's inbound packets, never tossed (examples/inbound
#                       holds a copy; the test real.example keeps the two equal)
#
# Every crashmail and crashwrite run sees a frozen clock (faketime) that moves
# on by seven seconds per run: crashmail names packets after the clock, and a
# frozen clock makes every byte of the packets the same on every machine.
#
# The network:
#
#   zone 1   1016/1006 - 1015/1005 - 1014/1004 - 1013/1003 - 1012/1002 - 1011/1001
#            (a chain of six nodes, one per net)                            |
#                                                                       1010/1000 (zone gate)
#                                                                       /       \
#   zone 2                                     5020/2.1 (point) - 5020/2         5030/7 - ten
#                                                                       \       /     downlinks
#                                                                        5020/1      (5031..5040)
#                                                                     (final node)
#
# Areas (tag: links that carry it):
#   INTERZONE.TALK  the whole chain, the gate, both zone 2 hubs, the final node and the
#                   ten downlinks of 5030/7: the long route (eight PATH entries before
#                   the final node, wrapped), wrapped SEEN-BY lines, fed by two links
#   NET5020.LOCAL   the point, 5020/2, 5030/7, the final node: fed by two links
#   FIDOTEST        5020/2 and the final node only; netmail from 5020/2 shares its packet
#   R50/ADMIN       1013/1003 - ... - gate - 5030/7 - final node: a tag with a slash
set -euo pipefail

[ $# -eq 1 ] || { echo "usage: $0 DIR" >&2; exit 2; }
for tool in crashmail crashwrite faketime; do
  command -v "$tool" >/dev/null || { echo "$0: $tool is not installed (scripts/install-deps.sh)" >&2; exit 77; }
done
mkdir -p "$1"
top=$(cd "$1" && pwd)
rm -rf "$top/nodes" "$top/inbound" "$top/texts"
mkdir -p "$top/nodes" "$top/inbound" "$top/texts"
export TZ=UTC LC_ALL=C

clock=$(date -u -d '2026-12-01 09:00:00' +%s)
# Runs a command under the frozen clock, then moves the clock on.
at_next_second() {
  local stamp
  stamp=$(date -u -d "@$clock" '+%Y-%m-%d %H:%M:%S')
  clock=$((clock + 7))
  faketime -f "$stamp" "$@"
}

declare -A address   # node name -> 4D address
declare -A by_addr   # 4D address -> node name
declare -a order     # node names in the order they are tossed
fake_downlinks=()
for n in 31 32 33 34 35 36 37 38 39 40; do fake_downlinks+=("2:50$n/1$n"); done

# node NAME ADDRESS: a tosser node with its directories.
node() {
  local name=$1 addr=$2 dir=$top/nodes/$1
  address[$name]=$addr
  by_addr[$addr]=$name
  order+=("$name")
  mkdir -p "$dir"/{inbound,outbound,tmp,packets,post,netmail,bad}
  local zone=${addr%%:*}
  cat >"$dir/crashmail.prefs" <<EOF
SYSOP "Sysop of $addr"
LOGFILE "$dir/crashmail.log"
LOGLEVEL 3
DUPEFILE "$dir/dupes" 500
DUPEMODE KILL
LOOPMODE LOG
DEFAULTZONE $zone
INBOUND "$dir/inbound"
OUTBOUND "$dir/outbound"
TEMPDIR "$dir/tmp"
CREATEPKTDIR "$dir/tmp"
PACKETDIR "$dir/packets"
STATSFILE "$dir/crashmail.stats"
CHECKSEENBY
PATH3D
ADDTID
AKA $addr
EOF
}

# links NAME LINK...: the systems NAME exchanges mail with (NODE statements).
links() {
  local name=$1 link
  shift
  for link in "$@"; do
    echo "NODE $link \"\" \"\" PACKNETMAIL" >>"$top/nodes/$name/crashmail.prefs"
  done
  # Netmail goes straight to the link it is addressed to.
  for link in "$@"; do
    echo "ROUTE \"$link\" \"$link\" ${address[$name]}" >>"$top/nodes/$name/crashmail.prefs"
  done
}

# areas NAME: the message bases every node needs; then area NAME TAG LINK...
areas() {
  local dir=$top/nodes/$1
  cat >>"$dir/crashmail.prefs" <<EOF
NETMAIL "NETMAIL" ${address[$1]} MSG "$dir/netmail"
AREA "BAD" ${address[$1]} MSG "$dir/bad"
EOF
}
area() {
  local name=$1 tag=$2
  shift 2
  printf 'AREA "%s" %s\nEXPORT %s\n' "$tag" "${address[$name]}" "$*" \
    >>"$top/nodes/$name/crashmail.prefs"
}

node N6 1:1016/1006
node N5 1:1015/1005
node N4 1:1014/1004
node N3 1:1013/1003
node N2 1:1012/1002
node N1 1:1011/1001
node GATE 1:1010/1000
node P 2:5020/2.1
node B 2:5020/2
node C 2:5030/7
address[F]=2:5020/1   # the final node is never tossed: it has no crashmail directory

links N6 1:1015/1005
links N5 1:1016/1006 1:1014/1004
links N4 1:1015/1005 1:1013/1003
links N3 1:1014/1004 1:1012/1002
links N2 1:1013/1003 1:1011/1001
links N1 1:1012/1002 1:1010/1000
links GATE 1:1011/1001 2:5020/2 2:5030/7
links P 2:5020/2
links B 2:5020/2.1 1:1010/1000 2:5030/7 2:5020/1
links C 1:1010/1000 2:5020/2 2:5020/1 "${fake_downlinks[@]}"
for n in "${order[@]}"; do areas "$n"; done

area N6 INTERZONE.TALK 1:1015/1005
area N5 INTERZONE.TALK 1:1016/1006 1:1014/1004
area N4 INTERZONE.TALK 1:1015/1005 1:1013/1003
area N3 INTERZONE.TALK 1:1014/1004 1:1012/1002
area N2 INTERZONE.TALK 1:1013/1003 1:1011/1001
area N1 INTERZONE.TALK 1:1012/1002 1:1010/1000
area GATE INTERZONE.TALK 1:1011/1001 2:5020/2 2:5030/7
area B INTERZONE.TALK 1:1010/1000 2:5020/1
area C INTERZONE.TALK 1:1010/1000 2:5020/1 "${fake_downlinks[@]}"

area P NET5020.LOCAL 2:5020/2
area B NET5020.LOCAL 2:5020/2.1 2:5030/7 2:5020/1
area C NET5020.LOCAL 2:5020/2 2:5020/1

area B FIDOTEST 2:5020/1

area N3 R50/ADMIN 1:1012/1002
area N2 R50/ADMIN 1:1013/1003 1:1011/1001
area N1 R50/ADMIN 1:1012/1002 1:1010/1000
area GATE R50/ADMIN 1:1011/1001 2:5030/7
area C R50/ADMIN 1:1010/1000 2:5020/1

# post NAME AREA SUBJECT [TOADDR]: writes one message at node NAME and tosses it
# there, which adds SEEN-BY and PATH and fills the node's outbound. Without
# an area the message is netmail to TOADDR.
posted=0
post() {
  local name=$1 tag=$2 subject=$3 dir=$top/nodes/$1 text
  posted=$((posted + 1))
  text=$top/texts/$posted.txt
  printf 'Message %d from %s.\nA line of text that a route does not care about.\n' \
    "$posted" "${address[$name]}" >"$text"
  local what=(AREA "$tag")
  [ -n "$tag" ] || what=(TOADDR "$4" TONAME "Sysop")
  at_next_second crashwrite DIR "$dir/post" "${what[@]}" FROMNAME "Sysop" \
    FROMADDR "${address[$name]}" SUBJECT "$subject" TEXT "$text" \
    ORIGIN "Node ${address[$name]}" >/dev/null
}

# Tosses what was posted at a node (the posting node's own toss).
toss_posted() {
  local dir=$top/nodes/$1
  at_next_second crashmail SETTINGS "$dir/crashmail.prefs" TOSSDIR "$dir/post" NOSECURITY >/dev/null
}

# The address a BinkleyTerm flow file stands for: outbound/ is the node's own
# zone, outbound.ZZZ/ another zone (hex), NNNNnnnn the net and node (hex),
# NNNNnnnn.pnt/0000pppp a point.
flow_address() {
  local flow=$1 own_zone=$2 rel zone=$2 netnode point=0
  rel=${flow#"$3"/}
  case $rel in
    outbound.*) zone=$((16#$(echo "$rel" | sed 's|^outbound\.\([0-9a-f]*\)/.*|\1|'))) ;;
  esac
  netnode=$(basename "$(dirname "$flow")")
  if [[ $netnode == *.pnt ]]; then
    point=$((16#$(basename "$flow" | cut -c5-8)))
    netnode=${netnode%.pnt}
  else
    netnode=$(basename "$flow" | cut -c1-8)
  fi
  local addr="$zone:$((16#${netnode:0:4}))/$((16#${netnode:4:4}))"
  [ "$point" -eq 0 ] || addr="$addr.$point"
  echo "$addr"
}

# Moves every packet that node NAME has queued into its link's inbound (the
# final node's inbound for 2:5020/1); packets for the downlinks that are not
# part of the network are dropped. Prints how many packets moved.
deliver() {
  local name=$1 dir=$top/nodes/$1 moved=0 flow addr target line file
  while IFS= read -r flow; do
    addr=$(flow_address "$flow" "${address[$name]%%:*}" "$dir")
    if [ "$addr" = "${address[F]}" ]; then
      target=$top/inbound
    elif [ -n "${by_addr[$addr]:-}" ]; then
      target=$top/nodes/${by_addr[$addr]}/inbound
    else
      target=
    fi
    while IFS= read -r line; do
      file=${line#[\^#~]}
      [ -e "$file" ] || continue
      if [ -z "$target" ]; then
        rm -f "$file"
        continue
      fi
      [ ! -e "$target/$(basename "$file")" ] || {
        echo "$0: packet name $(basename "$file") met twice in $target" >&2
        exit 1
      }
      mv "$file" "$target/"
      moved=$((moved + 1))
    done <"$flow"
    rm -f "$flow"
  done < <(find "$dir/outbound"* -name '*.?lo' | sort)
  echo "$moved"
}

# Forwards until no packet moves: every node delivers its outbound, then every
# node with inbound packets tosses them, in a fixed order.
forward() {
  local moving=1 n
  while [ "$moving" -ne 0 ]; do
    moving=0
    for n in "${order[@]}"; do moving=$((moving + $(deliver "$n"))); done
    for n in "${order[@]}"; do
      if compgen -G "$top/nodes/$n/inbound/*.pkt" >/dev/null; then
        at_next_second crashmail SETTINGS "$top/nodes/$n/crashmail.prefs" TOSS >/dev/null
      fi
    done
  done
}

# Traffic. Each batch is posted and forwarded to the end before the next one,
# as mail of different hours would be.
post N6 INTERZONE.TALK "The long way round"
toss_posted N6
post N3 INTERZONE.TALK "Halfway"
post N3 R50/ADMIN "Admin news"
toss_posted N3
post GATE INTERZONE.TALK "From the gate"
toss_posted GATE
forward

post P NET5020.LOCAL "From a point"
toss_posted P
post C NET5020.LOCAL "From the other hub"
post C INTERZONE.TALK "Zone 2 talks back"
toss_posted C
forward

# The netmail is packed with the echomail for the final node and stands first
# in the packet: FIDOTEST's only route lies behind it.
post B "" "Netmail for the final node" 2:5020/1
post B FIDOTEST "Test one"
post B FIDOTEST "Test two"
toss_posted B
post N1 R50/ADMIN "More admin news"
toss_posted N1
forward

ls "$top/inbound"

# shellcheck shell=bash disable=SC2154
# Helpers of the peer recipes' tests (sourced): crashmail and binkd nodes in a
# scratch directory, echomail posted at a node, the node's outbound delivered
# to another's inbound, and a Linktrail node fed by the copy hook. Dupes are
# not looked for: the messages of one test are posted within a second.
# The caller sets: top (scratch directory), linktrail, hook.

# cm_node NAME ADDRESS "LINK..." PACKER [LINE]: a crashmail node exchanging
# the area PEERS.TEST with its links, packing its mail for them with PACKER
# ("" for plain packets); LINE is added to its configuration.
cm_node() {
  local dir=$top/$1 link nodes=""
  for link in $3; do nodes+="NODE $link \"$4\" \"\""$'\n'; done
  mkdir -p "$dir"/{inbound,outbound,tmp,packets,post,netmail,bad,area}
  cat >"$dir/crashmail.prefs" <<PREFS
SYSOP "Sysop of $2"
LOGFILE "$dir/crashmail.log"
LOGLEVEL 3
DUPEFILE "$dir/dupes" 500
DUPEMODE IGNORE
DEFAULTZONE 2
INBOUND "$dir/inbound"
OUTBOUND "$dir/outbound"
TEMPDIR "$dir/tmp"
CREATEPKTDIR "$dir/tmp"
PACKETDIR "$dir/packets"
STATSFILE "$dir/crashmail.stats"
PACKER "ZIP" "zip -j -q %a %f" "unzip -j -qq -o %a" "PK"
AKA $2
${nodes}NETMAIL "NETMAIL" $2 MSG "$dir/netmail"
AREA "BAD" $2 MSG "$dir/bad"
AREA "PEERS.TEST" $2 MSG "$dir/area"
EXPORT $3
${5:-}
PREFS
}

# cm_post NAME ADDRESS COUNT: COUNT echomail messages written and tossed at NAME.
cm_post() {
  local dir=$top/$1
  for _ in $(seq "$3"); do
    posted=$((${posted:-0} + 1))
    printf 'Message %d from %s.\n' "$posted" "$2" >"$dir/text"
    crashwrite DIR "$dir/post" AREA PEERS.TEST FROMNAME Sysop FROMADDR "$2" \
      SUBJECT "Test $posted" TEXT "$dir/text" ORIGIN "Node $2" >/dev/null
  done
  crashmail SETTINGS "$dir/crashmail.prefs" TOSSDIR "$dir/post" NOSECURITY >/dev/null
}

# cm_deliver NAME TARGET: moves every file NAME has queued into TARGET, as a
# mailer would; prints how many files moved.
cm_deliver() {
  local moved=0 flow line file
  while IFS= read -r flow; do
    while IFS= read -r line; do
      file=${line#[\^#~]}
      [ -e "$file" ] || continue
      mv "$file" "$2/"
      moved=$((moved + 1))
    done <"$flow"
    rm -f "$flow"
  done < <(find "$top/$1/outbound" -name '*.?lo')
  while IFS= read -r file; do
    mv "$file" "$2/$(basename "${file%.*}").pkt"
    moved=$((moved + 1))
  done < <(find "$top/$1/outbound" -name '*.?ut')
  echo "$moved"
}

# binkd_node NAME ADDRESS PORT LINK LINKPORT [LINE]: a binkd node listening
# on 127.0.0.1:PORT whose one link LINK listens on LINKPORT; LINE is added to
# its configuration.
binkd_node() {
  local dir=$top/$1
  mkdir -p "$dir/binkd-tmp"
  cat >"$dir/binkd.cfg" <<CFG
domain fidonet $dir/outbound 2
address $2@fidonet
sysname "Node $2"
sysop "Sysop"
location "Loopback"
nodeinfo 115200,TCP,BINKP
iport $3
oport $5
bindaddr 127.0.0.1
log $dir/binkd.log
loglevel 4
conlog 0
pid-file $dir/binkd.pid
inbound $dir/inbound
inbound-nonsecure $dir/inbound
temp-inbound $dir/binkd-tmp
node $4@fidonet 127.0.0.1:$5 -
${6:-}
CFG
}
# lt_node DIR: a Linktrail node 5020/1 whose PktPath is DIR/queue.
lt_node() {
  mkdir -p "$1/queue" "$1/data"
  printf 'Address 5020/1\nPktPath %s/queue/\nDataDir %s/data/\nLog %s/linktrail.log\nKillPkt Yes\n' \
    "$1" "$1" "$1" >"$1/linktrail.cfg"
}

# lt_report DIR: runs Linktrail on the queue, prints the report of PEERS.TEST.
lt_report() {
  "$linktrail" -c "$1/linktrail.cfg" -b '*' >"$1/console" 2>&1 || {
    cat "$1/console" >&2
    return 1
  }
  cat "$1/data/PEERS.TEST.pth"
}

# count FILES...: how many of the names exist.
count() {
  local n=0 f
  for f in "$@"; do [ -e "$f" ] && n=$((n + 1)); done
  echo "$n"
}

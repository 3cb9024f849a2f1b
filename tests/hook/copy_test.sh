#!/usr/bin/env bash
# The copy hook that mailers and tossers call for every inbound packet: each
# packet arrives whole in the queue under a name of its own, a failed copy
# leaves nothing behind, is reported to syslog and on standard error, and
# never fails the caller.
#
# Usage: tests/hook/copy_test.sh HOOK
set -uo pipefail
hook=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
scratch=$(mktemp -d "${TMPDIR:-/tmp}/linktrail-hook.XXXXXX")
cleanup() {
  mountpoint -q "$scratch/full" 2>/dev/null && umount "$scratch/full"
  rm -rf "$scratch"
}
trap cleanup EXIT
failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}

# logger is replaced by a stand-in that records what would go to syslog.
mkdir -p "$scratch/bin"
cat >"$scratch/bin/logger" <<EOF
#!/bin/sh
echo "\$*" >>"$scratch/syslog"
EOF
chmod +x "$scratch/bin/logger"
export PATH=$scratch/bin:$PATH

# A packet of SIZE bytes whose content names it.
packet() {
  mkdir -p "$(dirname "$1")"
  { echo "packet $1"; head -c "${2:-100}" /dev/zero; } >"$1"
}

# run QUEUE ARGS...: runs the hook, which must end with 0.
run() {
  : >"$scratch/syslog"
  "$hook" "$@" 2>"$scratch/stderr" >"$scratch/stdout"
  local status=$?
  [ "$status" -eq 0 ] || fail "exit status $status for: $*"
  [ ! -s "$scratch/stdout" ] || fail "output on standard output for: $*"
}

# copies_of QUEUE: the visible copies, one per line.
copies_of() { find "$1" -maxdepth 1 -type f -name '*.pkt' | sort; }
hidden_in() { find "$1" -maxdepth 1 -name '.*' | wc -l; }

# Every visible copy must equal exactly one of the given packets, each once.
expect_copies_of() {
  local queue=$1 p c found
  shift
  [ "$(copies_of "$queue" | wc -l)" -eq $# ] ||
    fail "$queue: $(copies_of "$queue" | wc -l) copies, expected $#"
  for p in "$@"; do
    found=0
    while IFS= read -r c; do cmp -s "$p" "$c" && found=$((found + 1)); done < <(copies_of "$queue")
    [ "$found" -eq 1 ] || fail "$queue: $found copies of $p"
  done
  [ "$(hidden_in "$queue")" -eq 0 ] || fail "$queue: hidden temporary files left"
}

expect_reported() {
  grep -q "$1" "$scratch/stderr" || fail "standard error lacks '$1': $(cat "$scratch/stderr")"
  grep -q "$1" "$scratch/syslog" || fail "syslog lacks '$1': $(cat "$scratch/syslog")"
}

expect_quiet() {
  [ ! -s "$scratch/stderr" ] || fail "unexpected report: $(cat "$scratch/stderr")"
  [ ! -s "$scratch/syslog" ] || fail "unexpected syslog line: $(cat "$scratch/syslog")"
}

# Same-named packets, from two links and twice the same file, in one call and
# in two: none replaces another, the copies keep the .pkt the scan looks for.
q=$scratch/q1
mkdir -p "$q"
packet "$scratch/a/0000abcd.pkt" 100
packet "$scratch/b/0000abcd.pkt" 200
packet "$scratch/c/0000ABCD.PKT" 300
run -d "$q" "$scratch/a/0000abcd.pkt" "$scratch/b/0000abcd.pkt"
run -d "$q/" "$scratch/a/0000abcd.pkt" "$scratch/c/0000ABCD.PKT"
expect_quiet
for source in a:2 b:1 c:1; do
  p=$(find "$scratch/${source%:*}" -type f)
  found=0
  while IFS= read -r c; do cmp -s "$p" "$c" && found=$((found + 1)); done < <(copies_of "$q")
  [ "$found" -eq "${source#*:}" ] || fail "same-named packets: $found copies of $p"
done
[ "$(copies_of "$q" | wc -l)" -eq 4 ] || fail "same-named packets: $(copies_of "$q" | wc -l) copies"
[ "$(hidden_in "$q")" -eq 0 ] || fail "same-named packets: hidden files left"
copies_of "$q" | grep -qv '\.pkt$' && fail "a copy does not end with .pkt"
[ -e "$scratch/a/0000abcd.pkt" ] || fail "the hook removed its source packet"

# Blanks in the packet's name, in its directory and in the queue; the queue is
# the last PktPath of the configuration (CR LF lines, any letter case).
q="$scratch/queue with blanks"
mkdir -p "$q"
packet "$scratch/in bound/my packet.pkt" 150
printf 'Address 5020/1\r\nPktPath /nowhere\r\n; PktPath /commented\r\npktpath \t%s/\r\nDataDir /x\r\n' \
  "$q" >"$scratch/node.cfg"
run -c "$scratch/node.cfg" "$scratch/in bound/my packet.pkt"
expect_quiet
expect_copies_of "$q" "$scratch/in bound/my packet.pkt"
copies_of "$q" | grep -q "/my_packet\.[^/]*\.pkt$" || fail "blank in a name: copy named $(copies_of "$q")"

# A read-only queue: reported, nothing left behind, status 0. Root writes
# everywhere, so as root the hook runs as nobody.
q=$scratch/readonly
mkdir -p "$q"
packet "$scratch/ro/1.pkt" 100
chmod 0555 "$q"
chmod 0755 "$scratch" "$scratch/ro" "$scratch/bin"
chmod 0644 "$scratch/ro/1.pkt"
if [ "$(id -u)" -eq 0 ]; then
  : >"$scratch/syslog"
  chmod 0666 "$scratch/syslog"
  setpriv --reuid=65534 --regid=65534 --clear-groups env PATH="$PATH" \
    "$hook" -d "$q" "$scratch/ro/1.pkt" 2>"$scratch/stderr" >"$scratch/stdout" ||
    fail "read-only queue: exit status $?"
else
  run -d "$q" "$scratch/ro/1.pkt"
fi
expect_reported "cannot copy $scratch/ro/1.pkt into $q"
[ "$(find "$q" -mindepth 1 | wc -l)" -eq 0 ] || fail "read-only queue: files left"

# A full queue: the copy that does not fit is reported and removed, the one
# before it stays whole. A small tmpfs where it can be mounted, else a file
# size limit makes the write fail the same way.
q=$scratch/full
mkdir -p "$q"
packet "$scratch/big/small.pkt" 1000
packet "$scratch/big/huge.pkt" 200000
if [ "$(id -u)" -eq 0 ] && mount -t tmpfs -o size=64k tmpfs "$q" 2>/dev/null; then
  run -d "$q" "$scratch/big/small.pkt" "$scratch/big/huge.pkt"
else
  (ulimit -f 64 && run -d "$q" "$scratch/big/small.pkt" "$scratch/big/huge.pkt")
fi
expect_reported "cannot copy $scratch/big/huge.pkt into $q"
expect_copies_of "$q" "$scratch/big/small.pkt"
grep -q "small.pkt" "$scratch/stderr" && fail "full queue: the copy that fitted was reported"

# Nothing to copy from or to: reported, status 0.
run -d "$scratch/q1" "$scratch/missing.pkt"
expect_reported "cannot read packet $scratch/missing.pkt"
run -c "$scratch/missing.cfg" "$scratch/a/0000abcd.pkt"
expect_reported "cannot read $scratch/missing.cfg"
printf 'Address 5020/1\nPktPath   \n' >"$scratch/nopath.cfg"
run -c "$scratch/nopath.cfg" "$scratch/a/0000abcd.pkt"
expect_reported "sets no PktPath"
run -d "$scratch/no such dir" "$scratch/a/0000abcd.pkt"
expect_reported "cannot copy $scratch/a/0000abcd.pkt into $scratch/no such dir"
run -x "$scratch/a/0000abcd.pkt"
expect_reported "unknown option -x"

[ "$failed" -eq 0 ] || exit 1
echo "copy hook: every case passed"

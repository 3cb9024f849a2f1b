#!/usr/bin/env bash
# The Debian package from end to end on this machine: builds it with the one
# documented command (dpkg-buildpackage) on a copy of the tree, runs lintian,
# installs it, checks files, owners and units, runs the units' own command
# lines as ftn on packets handed in by the copy hook, upgrades over itself,
# removes and purges it: the bases must survive the purge. No systemd needs
# to run: the units are checked with systemd-analyze verify.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

if dpkg-query -W -f='${Status}' linktrail 2>/dev/null | grep -q installed ||
    [ -e /var/lib/linktrail ] || [ -e /etc/linktrail ]; then
  echo "ci-deb.sh: linktrail is already set up on this machine; not touching a real node" >&2
  exit 1
fi
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
scripts/install-deps.sh debhelper lintian dpkg-dev fakeroot cmake ninja-build g++ adduser \
  logrotate systemd binutils

stage=$(mktemp -d "${TMPDIR:-/tmp}/linktrail-deb.XXXXXX")
cleanup() {
  if dpkg-query -W -f='${Status}' linktrail 2>/dev/null | grep -q installed; then
    $sudo dpkg -P linktrail >/dev/null 2>&1 || true
  fi
  $sudo rm -rf /var/lib/linktrail "$stage"
}
trap cleanup EXIT
fail() {
  echo "ci-deb.sh: $*" >&2
  exit 1
}

# Build on a copy, so the package files land in the stage, not beside the tree.
mkdir "$stage/src"
tar -C "$root" --exclude=./build --exclude='./obj-*' --exclude=./.git --exclude=./debian/linktrail \
  -cf - . | tar -C "$stage/src" -xf -
(cd "$stage/src" && dpkg-buildpackage -b -us -uc) >"$stage/build.log" 2>&1 ||
  { tail -n 30 "$stage/build.log" >&2; fail "dpkg-buildpackage failed"; }
deb=$(ls "$stage"/linktrail_*_*.deb)
lintian --fail-on error "$stage"/linktrail_*.changes || fail "lintian found errors"

mkdir "$stage/deb"
dpkg-deb -x "$deb" "$stage/deb"
if readelf -S "$stage/deb/usr/bin/linktrail" | grep -q '\.symtab'; then
  fail "the packaged program is not stripped"
fi

$sudo dpkg -i "$deb" >/dev/null
getent passwd ftn >/dev/null || fail "no user ftn after the install"
owner() { stat -c %U:%G "$1"; }
for dir in /var/spool/ftn/linktrail /var/lib/linktrail /var/log/linktrail /etc/linktrail; do
  [ -d "$dir" ] || fail "$dir was not created"
  [ "$(owner "$dir")" = ftn:ftn ] || fail "$dir belongs to $(owner "$dir"), not ftn"
done
for file in /usr/bin/linktrail /usr/bin/linktrail-copy /usr/share/man/man1/linktrail.1.gz \
    /usr/share/man/man1/linktrail-copy.1.gz /usr/share/man/man5/linktrail.cfg.5.gz \
    /etc/logrotate.d/linktrail /usr/share/doc/linktrail/examples/linktrail.cfg \
    /lib/systemd/system/linktrail.service /lib/systemd/system/linktrail.timer \
    /lib/systemd/system/linktrail-nightly.service /lib/systemd/system/linktrail-nightly.timer; do
  [ -e "$file" ] || fail "not installed: $file"
done
grep -qx /etc/linktrail/linktrail.cfg /var/lib/dpkg/info/linktrail.conffiles ||
  fail "/etc/linktrail/linktrail.cfg is not a conffile"
[ "$(owner /etc/linktrail/linktrail.cfg)" = ftn:ftn ] || fail "the configuration does not belong to ftn"
for setting in 'PktPath  /var/spool/ftn/linktrail/' 'DataDir  /var/lib/linktrail/' \
    'Log      /var/log/linktrail/linktrail.log'; do
  grep -qxF "$setting" /etc/linktrail/linktrail.cfg || fail "the configuration lacks: $setting"
done

units=(linktrail.service linktrail.timer linktrail-nightly.service linktrail-nightly.timer)
verify=$(cd /lib/systemd/system && systemd-analyze verify "${units[@]}" 2>&1) ||
  fail "systemd-analyze verify: $verify"
[ -z "$verify" ] || fail "systemd-analyze verify: $verify"
logrotate -d /etc/logrotate.d/linktrail >"$stage/logrotate.log" 2>&1 ||
  { cat "$stage/logrotate.log" >&2; fail "logrotate refuses /etc/logrotate.d/linktrail"; }
grep -qi error "$stage/logrotate.log" && { cat "$stage/logrotate.log" >&2; fail "logrotate reports an error"; }

# README and man pages give the units' command lines and the hook lines that
# the peer tests run (tests/peers), word for word.
for doc in README.md doc/linktrail.1 doc/linktrail-copy.1; do
  text=$(sed -e 's/\\-/-/g' -e 's/\\e/\\/g' "$root/$doc")
  lines=('exec "/usr/bin/linktrail-copy *F" *.pkt *.PKT' 'BEFORETOSS "/usr/bin/linktrail-copy %f"')
  [ "$doc" = doc/linktrail-copy.1 ] ||
    lines+=("$(sed -n 's/^ExecStart=//p' /lib/systemd/system/linktrail.service)"
      "$(sed -n 's/^ExecStart=//p' /lib/systemd/system/linktrail-nightly.service)")
  for line in "${lines[@]}"; do
    grep -qF -- "$line" <<<"$text" || fail "$doc does not give: $line"
  done
done

# The sysop sets the address; the mailer (as ftn) hands packets in.
$sudo sed -i 's|^Address  0/0$|Address  5020/1|' /etc/linktrail/linktrail.cfg
as_ftn() { $sudo setpriv --reuid=ftn --regid=ftn --init-groups "$@"; }
as_ftn /usr/bin/linktrail-copy /usr/share/doc/linktrail/examples/inbound/*.pkt
packets=$(ls /usr/share/doc/linktrail/examples/inbound/*.pkt | wc -l)
[ "$(ls /var/spool/ftn/linktrail/*.pkt | wc -l)" -eq "$packets" ] || fail "the hook did not queue every packet"

# The units' command lines, as the units give them.
exec_of() { sed -n 's/^ExecStart=//p' "/lib/systemd/system/$1"; }
run_unit() {
  local status=0
  (cd / && as_ftn sh -c "$(exec_of "$1")") >"$stage/$1.out" 2>&1 || status=$?
  [ "$status" -eq 0 ] || { cat "$stage/$1.out" >&2; fail "$1: exit status $status"; }
}
run_unit linktrail.service
[ -z "$(ls -A /var/spool/ftn/linktrail)" ] || fail "the scan left packets in the queue"
ls /var/lib/linktrail/*.ptb >/dev/null 2>&1 || fail "the scan wrote no base"
grep -q '^AREA  INTERZONE.TALK' /etc/linktrail/linktrail.cfg || fail "the scan added no area to the configuration"
run_unit linktrail-nightly.service
[ -s /var/lib/linktrail/INTERZONE.TALK.pth ] || fail "the nightly run drew no report"
[ -f /var/lib/linktrail/LinktrailData.lock ] || fail "the runs took no lock in the data directory"
for file in /var/lib/linktrail/* /var/log/linktrail/linktrail.log /etc/linktrail/linktrail.cfg; do
  [ "$(owner "$file")" = ftn:ftn ] || fail "$file belongs to $(owner "$file")"
done

# Upgrading over itself keeps the configuration the program extended.
$sudo dpkg -i "$deb" >/dev/null 2>"$stage/upgrade.err" || { cat "$stage/upgrade.err" >&2; fail "upgrade failed"; }
[ ! -s "$stage/upgrade.err" ] || { cat "$stage/upgrade.err" >&2; fail "the upgrade printed errors"; }
grep -q '^AREA  INTERZONE.TALK' /etc/linktrail/linktrail.cfg || fail "the upgrade lost the added areas"
[ "$(owner /etc/linktrail/linktrail.cfg)" = ftn:ftn ] || fail "the upgrade took the configuration from ftn"

$sudo dpkg -r linktrail >/dev/null
[ ! -e /usr/bin/linktrail ] || fail "remove left the program"
[ -e /etc/linktrail/linktrail.cfg ] || fail "remove took the configuration"
$sudo dpkg -P linktrail >/dev/null
for gone in /etc/linktrail /var/log/linktrail /var/spool/ftn/linktrail /etc/logrotate.d/linktrail \
  /var/lib/linktrail/LinktrailData.lock; do
  [ ! -e "$gone" ] || fail "purge left $gone"
done
[ -s /var/lib/linktrail/INTERZONE.TALK.ptb ] || fail "purge removed the bases"
echo "deb check passed: $(basename "$deb") built, lintian clean, installed, run as ftn, upgraded, purged; the bases stayed"

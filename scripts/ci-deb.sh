#!/usr/bin/env bash
# The Debian package from end to end on this machine: builds it with the one
# documented command (dpkg-buildpackage) on a copy of the tree, runs lintian,
# installs it, checks files, owners and units, runs the units' own command
# lines as ftn in their sandbox's paths on packets handed in by the copy hook,
# serves the route page with the README's command, runs the hook lines of the
# documentation with binkd and crashmail as written, upgrades to a package
# with another sample configuration, removes it (the hook lines must still
# let every message through), purges it (the bases must survive), and
# upgrades from the previous package, whose configuration was a conffile:
# the node's configuration must come through every upgrade untouched, with
# no question asked. No systemd needs to run: the units are checked with
# systemd-analyze verify.
#
# LINKTRAIL_DEB_PREVIOUS names the git revision of the previous package
# (default: the last one that shipped the configuration as a conffile).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
previous=${LINKTRAIL_DEB_PREVIOUS:-b7ce84095ea2c8483c6d97df681f0e22395937af}

if dpkg-query -W -f='${Status}' linktrail 2>/dev/null | grep -q installed ||
    [ -e /var/lib/linktrail ] || [ -e /etc/linktrail ]; then
  echo "ci-deb.sh: linktrail is already set up on this machine; not touching a real node" >&2
  exit 1
fi
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
scripts/install-deps.sh debhelper lintian dpkg-dev fakeroot cmake ninja-build g++ adduser \
  logrotate systemd binutils git binkd crashmail zip unzip python3

stage=$(mktemp -d "${TMPDIR:-/tmp}/linktrail-deb.XXXXXX")
server=
cleanup() {
  [ -z "$server" ] || kill "$server" 2>/dev/null || true
  [ -z "$server" ] || wait "$server" 2>/dev/null || true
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

# Both packages are built on copies, so their files land in the stage, not
# beside the tree. The previous one gets a version before this one's and a
# sample configuration that differs from it.
mkdir -p "$stage/src" "$stage/previous/src"
tar -C "$root" --exclude=./build --exclude='./obj-*' --exclude=./.git --exclude=./debian/linktrail \
  -cf - . | tar -C "$stage/src" -xf -
git -C "$root" archive "$previous" | tar -C "$stage/previous/src" -xf - ||
  fail "cannot take the previous package's tree $previous from git (LINKTRAIL_DEB_PREVIOUS)"
sed -i '1s/(\([^)]*\))/(\1~previous)/' "$stage/previous/src/debian/changelog"
echo '; The sample of the previous package.' >>"$stage/previous/src/packaging/linktrail.cfg"
build() {
  (cd "$1" && dpkg-buildpackage -b -us -uc) >"$1.log" 2>&1 || {
    tail -n 30 "$1.log" >&2
    return 1
  }
}
build "$stage/src" &
building=$!
build "$stage/previous/src" || fail "dpkg-buildpackage failed for the previous package"
wait "$building" || fail "dpkg-buildpackage failed"
deb=$(ls "$stage"/linktrail_*_*.deb)
previous_deb=$(ls "$stage"/previous/linktrail_*_*.deb)
lintian --fail-on error "$stage"/linktrail_*.changes || fail "lintian found errors"

mkdir "$stage/deb"
dpkg-deb -x "$deb" "$stage/deb"
if readelf -S "$stage/deb/usr/bin/linktrail" | grep -q '\.symtab'; then
  fail "the packaged program is not stripped"
fi

# The next package: this one with a newer version and another sample.
dpkg-deb -R "$deb" "$stage/next"
echo '; A newer sample.' >>"$stage/next/usr/share/linktrail/linktrail.cfg"
sed -i 's/^Version: .*/&+next/' "$stage/next/DEBIAN/control"
sum=$(cd "$stage/next" && md5sum usr/share/linktrail/linktrail.cfg)
sed -i "s|^[0-9a-f]*  usr/share/linktrail/linktrail.cfg\$|$sum|" "$stage/next/DEBIAN/md5sums"
next_deb=$stage/linktrail_next.deb
dpkg-deb --root-owner-group -b "$stage/next" "$next_deb" >/dev/null

# Packages are installed as a sysop's unattended upgrade installs them:
# apt-get without a terminal, which fails (status 100) where dpkg would ask.
install_deb() {
  local status=0
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "$1" \
    </dev/null >"$stage/apt.log" 2>&1 || status=$?
  [ "$status" -eq 0 ] || { cat "$stage/apt.log" >&2; fail "apt-get install $(basename "$1"): status $status"; }
  if grep -Ei '^(E:|dpkg: error)|conffile' "$stage/apt.log" >&2; then
    fail "apt-get install $(basename "$1") reported the lines above"
  fi
}
owner() { stat -c %U:%G "$1"; }
config=/etc/linktrail/linktrail.cfg
sample=/usr/share/linktrail/linktrail.cfg

install_deb "$deb"
getent passwd ftn >/dev/null || fail "no user ftn after the install"
for dir in /var/spool/ftn/linktrail /var/lib/linktrail /var/lib/linktrail/www /var/log/linktrail \
    /etc/linktrail; do
  [ -d "$dir" ] || fail "$dir was not created"
  [ "$(owner "$dir")" = ftn:ftn ] || fail "$dir belongs to $(owner "$dir"), not ftn"
done
for file in /usr/bin/linktrail /usr/bin/linktrail-copy /usr/share/man/man1/linktrail.1.gz \
    /usr/share/man/man1/linktrail-copy.1.gz /usr/share/man/man5/linktrail.cfg.5.gz \
    /etc/logrotate.d/linktrail /usr/share/doc/linktrail/examples/linktrail.cfg "$sample" \
    /usr/share/doc/linktrail/examples/binkd-hook.cfg \
    /usr/share/doc/linktrail/examples/crashmail-hook.prefs /usr/share/doc/linktrail/copyright \
    /lib/systemd/system/linktrail.service /lib/systemd/system/linktrail.timer \
    /lib/systemd/system/linktrail-nightly.service /lib/systemd/system/linktrail-nightly.timer \
    /lib/systemd/system/linktrail-page.service /lib/systemd/system/linktrail-page.timer; do
  [ -e "$file" ] || fail "not installed: $file"
done

# The configuration is the node's, not the package's: made from the sample,
# owned by ftn, no conffile, no file of the package.
if grep -qx "$config" /var/lib/dpkg/info/linktrail.conffiles 2>/dev/null; then
  fail "$config is a conffile"
fi
dpkg -S "$config" >/dev/null 2>&1 && fail "$config is a file of the package"
cmp -s "$config" "$sample" || fail "$config is not the sample"
[ "$(stat -c %U:%G:%a "$config")" = ftn:ftn:644 ] ||
  fail "$config is $(stat -c %U:%G:%a "$config"), not ftn:ftn:644"
for setting in 'PktPath  /var/spool/ftn/linktrail/' 'DataDir  /var/lib/linktrail/' \
    'Log      /var/log/linktrail/linktrail.log'; do
  grep -qxF "$setting" "$config" || fail "the configuration lacks: $setting"
done

units=(linktrail.service linktrail.timer linktrail-nightly.service linktrail-nightly.timer
  linktrail-page.service linktrail-page.timer)
verify=$(cd /lib/systemd/system && systemd-analyze verify "${units[@]}" 2>&1) ||
  fail "systemd-analyze verify: $verify"
[ -z "$verify" ] || fail "systemd-analyze verify: $verify"
logrotate -d /etc/logrotate.d/linktrail >"$stage/logrotate.log" 2>&1 ||
  { cat "$stage/logrotate.log" >&2; fail "logrotate refuses /etc/logrotate.d/linktrail"; }
grep -qi error "$stage/logrotate.log" && { cat "$stage/logrotate.log" >&2; fail "logrotate reports an error"; }

# The hook lines are the package's examples; README and man pages give them
# and the units' command lines word for word.
exec_of() { sed -n 's/^ExecStart=//p' "/lib/systemd/system/$1"; }
exec_line=$(grep '^exec ' /usr/share/doc/linktrail/examples/binkd-hook.cfg)
beforetoss_line=$(grep '^BEFORETOSS ' /usr/share/doc/linktrail/examples/crashmail-hook.prefs)
[ "$(wc -l <<<"$exec_line")" -eq 1 ] && [ "$(wc -l <<<"$beforetoss_line")" -eq 1 ] ||
  fail "the examples do not give one hook line each: $exec_line / $beforetoss_line"
command=$(sed -E 's/^BEFORETOSS "(.*)"$/\1/' <<<"$beforetoss_line")
[ ${#command} -le 79 ] || fail "crashmail keeps 79 characters of the BEFORETOSS command: $command"
for doc in README.md doc/linktrail.1 doc/linktrail-copy.1; do
  text=$(sed -e 's/\\-/-/g' -e 's/\\e/\\/g' "$root/$doc")
  lines=("$exec_line" "$beforetoss_line")
  [ "$doc" = doc/linktrail-copy.1 ] ||
    lines+=("$(exec_of linktrail.service)" "$(exec_of linktrail-nightly.service)"
      "$(exec_of linktrail-page.service)")
  for line in "${lines[@]}"; do
    grep -qF -- "$line" <<<"$text" || fail "$doc does not give: $line"
  done
done

# The sysop sets the address; the mailer (as ftn) hands packets in.
$sudo sed -i 's|^Address  0/0$|Address  5020/1|' "$config"
as_ftn() { $sudo setpriv --reuid=ftn --regid=ftn --init-groups "$@"; }
as_ftn /usr/bin/linktrail-copy /usr/share/doc/linktrail/examples/inbound/*.pkt
packets=$(ls /usr/share/doc/linktrail/examples/inbound/*.pkt | wc -l)
[ "$(ls /var/spool/ftn/linktrail/*.pkt | wc -l)" -eq "$packets" ] || fail "the hook did not queue every packet"

# A unit's command line as the unit runs it: as ftn, in a mount namespace
# where, as under ProtectSystem=strict, every file system is read-only but the
# unit's ReadWritePaths, with a /tmp and a /var/tmp of its own (PrivateTmp).
run_unit() {
  local unit=/lib/systemd/system/$1 writable status=0
  writable=$(sed -n 's/^ReadWritePaths=//p' "$unit" | tr -s ' ' '\n' | sed 's/^[-+]//' | xargs)
  [ -n "$writable" ] || fail "$1 names no ReadWritePaths"
  # shellcheck disable=SC2016
  (cd / && $sudo unshare --mount --propagation private env WRITABLE="$writable" COMMAND="$(exec_of "$1")" \
    sh -euc '
      for path in $WRITABLE; do mount --bind "$path" "$path"; done
      while read -r _ _ _ _ point options _; do
        case $point in /proc | /proc/* | /sys | /sys/* | /dev | /dev/*) continue ;; esac
        case " $WRITABLE " in *" $point "*) continue ;; esac
        case $options in ro | ro,*) continue ;; esac
        mount -o remount,bind,ro "$point"
      done </proc/self/mountinfo
      mount -t tmpfs tmpfs /tmp
      mount -t tmpfs tmpfs /var/tmp
      if touch /var/lib/.linktrail-sandbox 2>/dev/null; then
        echo "the sandbox lets /var/lib be written" >&2
        exit 99
      fi
      exec setpriv --reuid=ftn --regid=ftn --init-groups sh -c "$COMMAND"') \
    >"$stage/$1.out" 2>&1 || status=$?
  [ "$status" -eq 0 ] || { cat "$stage/$1.out" >&2; fail "$1: exit status $status"; }
}
run_unit linktrail.service
[ -z "$(ls -A /var/spool/ftn/linktrail)" ] || fail "the scan left packets in the queue"
ls /var/lib/linktrail/*.ptb >/dev/null 2>&1 || fail "the scan wrote no base"
grep -q '^AREA  INTERZONE.TALK' "$config" || fail "the scan added no area to the configuration"
run_unit linktrail-nightly.service
[ -s /var/lib/linktrail/INTERZONE.TALK.pth ] || fail "the nightly run drew no report"
run_unit linktrail-page.service
[ -s /var/lib/linktrail/www/index.html ] || fail "the page run wrote no page"
grep -q 'INTERZONE.TALK' /var/lib/linktrail/www/index.html || fail "the page does not show INTERZONE.TALK"
grep -q '^Route health of ' "$stage/linktrail-page.service.out" ||
  fail "the page run printed no route health: $(cat "$stage/linktrail-page.service.out")"
[ -f /var/lib/linktrail/LinktrailData.lock ] || fail "the runs took no lock in the data directory"
for file in /var/lib/linktrail/* /var/lib/linktrail/www/* /var/log/linktrail/linktrail.log "$config"; do
  [ "$(owner "$file")" = ftn:ftn ] || fail "$file belongs to $(owner "$file")"
done

# The README's command that serves the page, on a port of this check's own.
serve=$(sed -n 's/^    \(.*python3 -m http\.server .*\) 8080$/\1/p' "$root/README.md")
[ "$(wc -l <<<"$serve")" -eq 1 ] && [ -n "$serve" ] || fail "the README gives no one command serving the page"
port=$((30000 + RANDOM % 20000))
(cd / && exec timeout 60 env PATH=/usr/sbin:/usr/bin:/sbin:/bin sh -c "$serve $port") >"$stage/serve.out" 2>&1 &
server=$!
served=
for _ in $(seq 50); do
  served=$(python3 -c 'import sys, urllib.request
sys.stdout.write(urllib.request.urlopen(sys.argv[1], timeout=5).read().decode())' \
    "http://127.0.0.1:$port/index.html" 2>/dev/null) && break
  sleep 0.1
done
kill "$server" 2>/dev/null || true
wait "$server" 2>/dev/null || true
server=
[ "$served" = "$(cat /var/lib/linktrail/www/index.html)" ] ||
  { cat "$stage/serve.out" >&2; fail "the README's command did not serve the page"; }

# The hook lines as written, run by binkd and crashmail as ftn; then the
# nightly run finds the links in the copies.
cp -r "$root/tests/peers" "$stage/peers"
chmod -R a+rX "$stage"
as_ftn env TMPDIR=/tmp bash "$stage/peers/recipes_test.sh" copied /var/spool/ftn/linktrail \
  "$exec_line" "$beforetoss_line"
run_unit linktrail-nightly.service
for link in 5020/2 5030/7; do
  grep -q "$link" /var/lib/linktrail/PEERS.TEST.pth ||
    fail "the report of the hooks' copies does not show the link $link"
done

# An upgrade to a package with another sample leaves the node's file as it
# is; the new sample lands beside the package's other files.
cp -p "$config" "$stage/config"
install_deb "$next_deb"
cmp -s "$config" "$stage/config" || fail "the upgrade changed $config"
[ "$(stat -c %U:%G:%a "$config")" = "$(stat -c %U:%G:%a "$stage/config")" ] ||
  fail "the upgrade changed the owner or the mode of $config"
tail -n 1 "$sample" | grep -qx '; A newer sample.' || fail "the upgrade did not install its sample"

# Removed, the package leaves the configuration; the hook lines still let
# binkd and crashmail deliver every message.
$sudo dpkg -r linktrail >/dev/null
[ ! -e /usr/bin/linktrail ] && [ ! -e /usr/bin/linktrail-copy ] || fail "remove left the programs"
cmp -s "$config" "$stage/config" || fail "remove changed $config"
as_ftn env TMPDIR=/tmp bash "$stage/peers/recipes_test.sh" missing /var/spool/ftn/linktrail \
  "$exec_line" "$beforetoss_line"

$sudo dpkg -P linktrail >/dev/null
for gone in /etc/linktrail /var/log/linktrail /var/spool/ftn/linktrail /etc/logrotate.d/linktrail \
    /var/lib/linktrail/www /var/lib/linktrail/LinktrailData.lock; do
  [ ! -e "$gone" ] || fail "purge left $gone"
done
[ -s /var/lib/linktrail/INTERZONE.TALK.ptb ] || fail "purge removed the bases"

# From the previous package: its configuration, which the program extended,
# comes through the upgrade untouched and without a question, and is no
# conffile of the new package.
$sudo rm -rf /var/lib/linktrail
install_deb "$previous_deb"
$sudo sed -i 's|^Address  0/0$|Address  5020/1|' "$config"
as_ftn /usr/bin/linktrail-copy /usr/share/doc/linktrail/examples/inbound/*.pkt
(cd / && as_ftn /usr/bin/linktrail -c "$config") >"$stage/previous.out" 2>&1 ||
  { cat "$stage/previous.out" >&2; fail "the previous package's program failed"; }
grep -q '^AREA  INTERZONE.TALK' "$config" || fail "the previous package's scan added no area"
cp -p "$config" "$stage/config"
install_deb "$deb"
cmp -s "$config" "$stage/config" || fail "the upgrade from the previous package changed $config"
[ "$(stat -c %U:%G:%a "$config")" = "$(stat -c %U:%G:%a "$stage/config")" ] ||
  fail "the upgrade from the previous package changed the owner or the mode of $config"
# dpkg keeps a conffile that a package no longer ships, marked obsolete, and
# never compares it again; the purge removes it.
if dpkg-query -W -f='${Conffiles}\n' linktrail | grep -F " $config " | grep -qv ' obsolete$'; then
  fail "after the upgrade $config is still a conffile: $(dpkg-query -W -f='${Conffiles}' linktrail)"
fi
[ -d /var/lib/linktrail/www ] || fail "the upgrade from the previous package made no page directory"
$sudo dpkg -P linktrail >/dev/null
[ ! -e /etc/linktrail ] || fail "purge after the upgrade from the previous package left /etc/linktrail"

echo "deb check passed: $(basename "$deb") built, lintian clean, installed, units run as ftn in" \
  "their sandbox, page served, hook lines run with peers, upgraded twice and removed with the" \
  "configuration untouched, purged; the bases stayed"

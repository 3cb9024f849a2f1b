#!/usr/bin/env bash
# Installs the native build into a staging directory (DESTDIR) and runs the
# installed program on a scratch copy of the installed example node: the
# installed tree alone must be enough for a first run.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default >/dev/null
cmake --build --preset default --target linktrail
stage=$(mktemp -d "${TMPDIR:-/tmp}/linktrail-install.XXXXXX")
trap 'rm -rf "$stage"' EXIT
DESTDIR=$stage/root cmake --install build/release --prefix /usr/local --strip >/dev/null
root=$stage/root/usr/local
for file in bin/linktrail bin/linktrail-copy share/man/man1/linktrail.1 \
    share/man/man1/linktrail-copy.1 share/man/man5/linktrail.cfg.5 \
    share/linktrail/linktrail.cfg share/doc/linktrail/examples/linktrail.cfg \
    share/doc/linktrail/examples/data share/doc/linktrail/formats.md \
    share/doc/linktrail/LICENSE share/doc/linktrail/examples/binkd-hook.cfg \
    share/doc/linktrail/examples/crashmail-hook.prefs \
    lib/systemd/system/linktrail.service lib/systemd/system/linktrail.timer \
    lib/systemd/system/linktrail-nightly.service lib/systemd/system/linktrail-nightly.timer \
    lib/systemd/system/linktrail-page.service lib/systemd/system/linktrail-page.timer \
    ../../etc/logrotate.d/linktrail; do
  [ -e "$root/$file" ] || { echo "not installed: $file" >&2; exit 1; }
done
# The units start the program, and the hook lines the hook, where this
# install put them.
grep -qx 'ExecStart=/usr/local/bin/linktrail -c /etc/linktrail/linktrail.cfg' \
  "$root/lib/systemd/system/linktrail.service" || { echo "linktrail.service runs another command" >&2; exit 1; }
for hook in binkd-hook.cfg crashmail-hook.prefs; do
  grep -q '"/usr/local/bin/linktrail-copy ' "$root/share/doc/linktrail/examples/$hook" ||
    { echo "$hook does not call /usr/local/bin/linktrail-copy" >&2; exit 1; }
done
# The man pages must format without a warning, where a formatter is at hand.
if command -v groff >/dev/null; then
  for page in "$root/share/man/man1/linktrail.1" "$root/share/man/man1/linktrail-copy.1" \
      "$root/share/man/man5/linktrail.cfg.5"; do
    warnings=$(groff -man -ww -z "$page" 2>&1)
    [ -z "$warnings" ] || { echo "$page: $warnings" >&2; exit 1; }
  done
fi
node=$stage/node
mkdir -p "$node"
cp -r "$root/share/doc/linktrail/examples/." "$node"
(cd "$node" && "$root/bin/linktrail" -c linktrail.cfg -b '*') >"$stage/console"
expected="Scan  pkt files: $(printf '%*s' "$(ls "$node"/inbound/*.pkt | wc -l)" '' | tr ' ' .)"
[ "$(head -n 1 "$stage/console")" = "$expected" ] || {
  echo "unexpected console output of the installed program:" >&2
  cat "$stage/console" >&2
  exit 1
}
ls "$node"/data/*.ptb >/dev/null 2>&1 || { echo "the installed program wrote no base" >&2; exit 1; }
ls "$node"/data/*.pth >/dev/null 2>&1 || { echo "the installed program wrote no report" >&2; exit 1; }
echo "install check passed: $(ls "$node"/data/*.ptb | wc -l) bases, $(ls "$node"/data/*.pth | wc -l) reports"

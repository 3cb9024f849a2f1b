#!/usr/bin/env bash
# Prepares a private Wine prefix for the Win32 tests and keeps a persistent
# wineserver on it (a program start then takes ~0.1 s instead of ~2.5 s).
# Usage: scripts/wine-prefix.sh start DIR   (prints the prefix path)
#        scripts/wine-prefix.sh stop PREFIX
# The national settings are set to the ones the tests expect when the user
# has none of their own: day.month.year and a 24-hour clock.
set -euo pipefail
action=$1
export WINEDEBUG=-all
case "$action" in
  start)
    export WINEPREFIX="$2/pfx"
    mkdir -p "$WINEPREFIX"
    wineserver -p
    wineboot --init >/dev/null 2>&1
    reg=$(mktemp --suffix=.reg)
    cat >"$reg" <<'REG'
REGEDIT4

[HKEY_CURRENT_USER\Control Panel\International]
"iDate"="1"
"sDate"="."
"iTime"="1"
"sTime"=":"
"s1159"="AM"
"s2359"="PM"
REG
    wine regedit /S "$(winepath -w "$reg")" >/dev/null 2>&1
    rm -f "$reg"
    echo "$WINEPREFIX"
    ;;
  stop)
    export WINEPREFIX="$2"
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    ;;
  *)
    echo "usage: $0 start DIR | stop PREFIX" >&2
    exit 2
    ;;
esac

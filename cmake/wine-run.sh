#!/bin/sh
# Runs one Win32 test program under Wine for CTest: wine-run.sh COMMAND...
# Now and then Wine fails to start a process at all, and the run ends at once
# without a byte of output (seen about once in a few hundred starts, even with
# the persistent wineserver). A test program always prints before it tests
# anything, so a run without output is started once more; a test that fails
# fails the same way the second time.
out=$(mktemp) || exit 1
"$@" >"$out" 2>&1
status=$?
if [ ! -s "$out" ]; then
  "$@" >"$out" 2>&1
  status=$?
fi
cat "$out"
rm -f "$out"
exit $status

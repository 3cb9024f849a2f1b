#!/usr/bin/env bash
# Runs the README's first command twice, as a new user would: both runs must
# succeed and show the same report, the report must be the one the README
# prints, and the bundled example must be left as it was.
set -euo pipefail
cd "$(dirname "$0")/.."
fail() {
  echo "ci-example-check: $*" >&2
  exit 1
}

# The README opens with its two commands, each a script of the project.
mapfile -t commands < <(grep -m 2 -E '^    scripts/' README.md | sed -E 's/^    ([^ ]+).*/\1/')
[ "${commands[*]}" = "scripts/example.sh scripts/test.sh" ] ||
  fail "the README does not open with scripts/example.sh and scripts/test.sh"

# The scratch copies go to a directory of this check's own.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export TMPDIR=$scratch

snapshot() { find examples -type f -exec sha256sum {} + | sort; }
before=$(snapshot)
report() { sed -n '/^=== data\/INTERZONE.TALK.pth/,$p' | tail -n +2; }
first=$(scripts/example.sh) || fail "the first run failed"
second=$(scripts/example.sh) || fail "the second run failed"
[ -n "$(report <<<"$first")" ] || fail "the first run showed no report"
[ "$(report <<<"$first")" = "$(report <<<"$second")" ] || fail "the two runs showed different reports"

# The README shows the same tree, indented by four blanks.
readme=$(sed -n '/^The example node.s report of INTERZONE.TALK:/,/^[^ ]/p' README.md |
  sed -n 's/^    //p')
[ "$(report <<<"$first")" = "$readme" ] || {
  diff <(report <<<"$first") <(echo "$readme") >&2 || true
  fail "the README's example report differs from the program's"
}

# The README's history import: the same hops and reports from crashmail's
# JAM bases as from the packets, and nothing new on a second run.
scripts/install-deps.sh crashmail
history=$(scripts/example-history.sh) || fail "the history import failed"
readme=$(sed -n '/^    \$ scripts\/example-history.sh/,/^[^ ]/p' README.md | sed -n 's/^    //p' |
  tail -n +3 | sed 's/ *$//')
shown=$(tail -n +2 <<<"$history" | sed 's/ *$//')
[ "$shown" = "$readme" ] || {
  diff <(echo "$shown") <(echo "$readme") >&2 || true
  fail "the README's history import differs from the program's"
}

[ "$before" = "$(snapshot)" ] || fail "the runs changed files of examples/"
echo "example check passed: two runs, the README's report, the history import"

#!/usr/bin/env bash
# Commit subjects say what changed in at most 72 characters; the detail goes
# into the body. Checked for every commit after the one below, where the rule
# began; older subjects are left as history wrote them. A clone too shallow to
# hold that commit cannot tell the new ones from the old and checks nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
since=b8774b763b49e4be74b1339dffe75585a2b612b6
if ! git rev-parse --git-dir >/dev/null 2>&1; then
  echo "ci-commits.sh: not a git checkout; nothing to check"
  exit 0
fi
if ! git cat-file -e "$since^{commit}" 2>/dev/null; then
  echo "ci-commits.sh: the clone does not reach $since; nothing to check"
  exit 0
fi
long=$(git log --no-merges --format='%h %s' "$since..HEAD" | awk 'length($0) - index($0, " ") > 72')
if [ -n "$long" ]; then
  echo "ci-commits.sh: commit subjects longer than 72 characters:" >&2
  echo "$long" >&2
  exit 1
fi
echo "ci-commits.sh: every commit subject fits in 72 characters"

#!/usr/bin/env bash
# Checks that the source folders stay in their layers: a file includes only
# headers of its own folder and of the folders below it, portable code never
# includes a platform folder, and only the OS/2 services include the OS/2
# stand-in. Fails with every offending include line.
#
#   app                          entry point, driver, command line
#   pkt  msgbase  clean  report  views   the passes (none includes another)
#   route                        routes from PATH text into an area's records
#   run                          run state, configuration, Area statements
#   base                         the path base
#   lib/posix lib/win32 lib/os2  platform services (each only itself)
#   lib                          portable support
#
# The edges come from the compiler, not from the text: a tree of the programs
# is configured (and one of the Win32 program when MinGW-w64 is there) and
# every file under src/ is run through the preprocessor with the flags of its
# folder's compile commands, so an include in any spelling (<pkt/scan.h>,
# indented, through a macro) is judged by the header the build really takes.
# Each header is preprocessed on its own as well: an include skipped by
# `#pragma once` in one translation unit is seen in the header's own run, and
# the rule is transitive, so the edges that are seen cover the ones that are
# not. Without MinGW-w64 the Win32 files are read as text instead, which still
# catches every spelling but a macro.
#
# Unit test folders must mirror source folders (tests/support, platform,
# e2e, fault, real, data, hook and peers are the tests' own).
#
# Usage: scripts/ci-layers.sh             checks this tree, then proves the
#                                         check on a copy with planted includes
#        scripts/ci-layers.sh --tree DIR  checks the source tree DIR alone
# LINKTRAIL_LAYERS_JOBS sets the preprocessor runs at once (8), and
# LINKTRAIL_LAYERS_MINGW the MinGW-w64 compiler (a name that is no program
# reads the Win32 files as text). The trees are configured in a scratch
# directory; nothing is built.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh all
jobs=${LINKTRAIL_LAYERS_JOBS:-8}
mingw=${LINKTRAIL_LAYERS_MINGW:-x86_64-w64-mingw32-g++-posix}

# The edges "includer TAB line TAB included" of one preprocessor output, from
# its line markers: "# N FILE" says that the next line is line N of FILE,
# flag 1 enters FILE from the include on the current line of the file before
# it, flag 2 returns to FILE. An edge is taken when the file is entered, so a
# header that stops the preprocessor is still judged. Only includers under
# ROOT/src are kept.
read -r -d '' extract_edges <<'AWK' || true
function norm(p,   n, parts, out, i, k) {
  if (p !~ /^\//) p = cwd "/" p
  n = split(p, parts, "/")
  k = 0
  for (i = 1; i <= n; ++i) {
    if (parts[i] == "" || parts[i] == ".") continue
    if (parts[i] == "..") { if (k > 0) --k; continue }
    out[++k] = parts[i]
  }
  p = ""
  for (i = 1; i <= k; ++i) p = p "/" out[i]
  return p
}
!/^# [0-9]+ "/ { ++line[depth]; next }
{
  rest = $0
  sub(/^# [0-9]+ "/, "", rest)
  flags = rest
  sub(/^.*"/, "", flags)
  name = substr(rest, 1, length(rest) - length(flags) - 1)
  if (name !~ /^</) name = norm(name)
  if (flags ~ /(^| )1( |$)/) {
    if (index(stack[depth], root "/src/") == 1) print stack[depth] "\t" line[depth] "\t" name
    ++depth
  } else if (flags ~ /(^| )2( |$)/) {
    while (depth > 1 && stack[depth] != name) --depth
  } else if (depth == 0) {
    depth = 1
  }
  stack[depth] = name
  line[depth] = $2
}
AWK

# The messages of the edges read: the same rules and words the check has
# always had, with the header named from src/ as the build found it.
read -r -d '' judge_edges <<'AWK' || true
BEGIN { FS = "\t"; src = root "/src/" }
function rank(folder) {
  if (folder == "lib") return 0
  if (folder == "lib/posix" || folder == "lib/win32" || folder == "lib/os2") return 1
  if (folder == "base") return 2
  if (folder == "run") return 3
  if (folder == "route") return 4
  if (folder == "pkt" || folder == "msgbase" || folder == "clean" || folder == "report" || folder == "views") return 5
  if (folder == "app") return 6
  return -1
}
function folderOf(path) { return path ~ /\// ? substr(path, 1, match(path, /\/[^\/]*$/) - 1) : "" }
{
  file = substr($1, length(root) + 2)
  from = folderOf(substr($1, length(src) + 1))
  where = $2 > 0 ? file ":" $2 : file
  if (rank(from) < 0) next  # reported for the file itself
  if (index($3, root "/") != 1) next  # the compiler's and the system's headers
  if ($3 == root "/os2api/os2api.h") {
    if (from != "lib/os2") print where ": only src/lib/os2 may include the OS/2 stand-in: os2api.h"
    next
  }
  if (index($3, src) != 1) {
    print where ": includes a folder outside the layers: " substr($3, length(root) + 2)
    next
  }
  header = substr($3, length(src) + 1)
  to = folderOf(header)
  if (rank(to) < 0) print where ": includes a folder outside the layers: " header
  else if (to == from) next
  else if (rank(to) == 1) print where ": only the platform folder itself may include " header
  else if (rank(to) >= rank(from)) print where ": src/" from " includes src/" to ", which is not below it: " header
}
AWK

folder_of() {
  local dir=${1%/*}
  echo "${dir#src/}"
}

is_platform() {
  case $1 in
    lib/posix | lib/win32 | lib/os2) return 0 ;;
    *) return 1 ;;
  esac
}

# Configures the trees of the source tree $1 in $2 (without the tests: only
# src/ is judged) and lists their compile commands of src/ files, one
# "tree TAB file TAB command" a line, in $2/commands.
configure_trees() {
  local root=$1 out=$2 tree
  local -a trees=(native)
  cmake -S "$root" -B "$out/native" -G Ninja -DLINKTRAIL_TESTS=OFF >"$out/native.log" 2>&1 ||
    { cat "$out/native.log" >&2; return 1; }
  if command -v "$mingw" >/dev/null; then
    cmake -S "$root" -B "$out/win32" -G Ninja -DLINKTRAIL_TESTS=OFF \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" >"$out/win32.log" 2>&1 ||
      { cat "$out/win32.log" >&2; return 1; }
    trees+=(win32)
  else
    echo "ci-layers.sh: no MinGW-w64 compiler $mingw: src/lib/win32 is read as text" >&2
  fi
  : >"$out/commands"
  for tree in "${trees[@]}"; do
    ninja -C "$out/$tree" -t commands | grep -E -- " -c $root/src/[^ ]+\.cc\$" |
      while IFS= read -r command; do
        printf '%s\t%s\t%s\n' "$tree" "${command##* -c }" "$command"
      done >>"$out/commands"
  done
}

# Writes the job that preprocesses $3 with the compile command $4 of tree
# $2: the file itself when it is that command's source, else a line that
# includes it. The job leaves its edges, or the note that it failed.
write_job() {
  local out=$1 tree=$2 file=$3 command=$4 root=$5
  local n=$((++job_count)) flags input
  flags=$(sed -E 's/ -MD -MT [^ ]+ -MF [^ ]+//; s/ -Werror( |$)/\1/' <<<"${command% -o *}")
  q() { printf %q "$1"; }
  if [ "${command##* -c }" = "$file" ]; then
    input="$flags -E $(q "$file") </dev/null"
  else
    input="printf '#include \"%s\"\\n' $(q "$file") | $flags -E -x c++ -"
  fi
  local job=$out/jobs/$n
  echo "${file#"$root"/}" >"$job.file"
  {
    echo "set -o pipefail"
    echo "cd $(q "$out/$tree") 2>$(q "$job.err") &&"
    echo "  $input 2>$(q "$job.err") |"
    echo "  awk -v root=$(q "$root") -v cwd=$(q "$out/$tree") -f $(q "$out/extract.awk") \\"
    echo "    >$(q "$job.edges") && : >$(q "$job.done")"
  } >"$job.sh"
}

# The includes of $1 (under root $2) as text, for a file no tree compiles:
# every spelling, indented or not, in quotes or angle brackets; a name is
# taken beside the file or under src/, else it is the system's.
text_edges() {
  local file=$1 root=$2 line name to
  { grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"][^>"]+[>"]' "$file" || true; } |
    while IFS= read -r hit; do
      line=${hit%%:*}
      name=$(sed -E 's/^[0-9]+:[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^>"]+)[>"].*/\1/' <<<"$hit")
      if [ -e "${file%/*}/$name" ]; then
        to=$(realpath -m "${file%/*}/$name")
      elif [ -e "$root/src/$name" ]; then
        to=$(realpath -m "$root/src/$name")
      elif [ "$name" = os2api.h ]; then
        to=$root/os2api/os2api.h
      else
        continue
      fi
      printf '%s\t%s\t%s\n' "$file" "$line" "$to"
    done
}

# Checks the source tree $1, using $2 for its build trees; prints every
# finding on standard output and fails when there is any.
check_tree() {
  local root out file rel from tree command sibling
  root=$(cd "$1" && pwd -P)
  out=$2
  rm -rf "$out"
  mkdir -p "$out/jobs"
  configure_trees "$root" "$out" || return 1
  printf '%s\n' "$extract_edges" >"$out/extract.awk"
  : >"$out/text.edges"
  job_count=0
  local findings=$out/findings
  : >"$findings"
  local -A own=() folder_command=() compiles=()
  while IFS=$'\t' read -r tree file command; do
    own["$tree $file"]+=x
    rel=${file#"$root"/}
    from=$(folder_of "$rel")
    [ -n "${folder_command["$tree $from"]:-}" ] || folder_command["$tree $from"]=$command
    compiles["$tree $from"]=1
  done <"$out/commands"
  local -a trees
  mapfile -t trees < <(cut -f1 "$out/commands" | sort -u)

  while IFS= read -r rel; do
    file=$root/$rel
    from=$(folder_of "$rel")
    case $from in
      lib | lib/posix | lib/win32 | lib/os2 | base | run | route | pkt | msgbase | clean | report | views | app) ;;
      *)
        echo "$rel: folder src/$from has no layer (scripts/ci-layers.sh)" >>"$findings"
        continue
        ;;
    esac
    local judged=0
    for tree in "${trees[@]}"; do
      # A platform folder is judged only in the trees that build it.
      if is_platform "$from" && [ -z "${compiles["$tree $from"]:-}" ]; then continue; fi
      judged=1
      if [ -n "${own["$tree $file"]:-}" ]; then
        while IFS=$'\t' read -r _ _ command; do
          write_job "$out" "$tree" "$file" "$command" "$root"
        done < <(awk -F'\t' -v t="$tree" -v f="$file" '$1 == t && $2 == f' "$out/commands")
      else
        sibling=${folder_command["$tree $from"]:-${folder_command["$tree lib"]}}
        write_job "$out" "$tree" "$file" "$sibling" "$root"
      fi
    done
    [ "$judged" -eq 1 ] || text_edges "$file" "$root" >>"$out/text.edges"
  done < <(cd "$root" && find src \( -name '*.h' -o -name '*.cc' \) | sort)

  find "$out/jobs" -name '*.sh' -print0 | xargs -0 -r -n 1 -P "$jobs" bash || true
  local job error
  for ((job = 1; job <= job_count; ++job)); do
    [ ! -e "$out/jobs/$job.done" ] || continue
    error=$({ grep -m1 error "$out/jobs/$job.err" || head -n1 "$out/jobs/$job.err"; } |
      sed "s|$root/||g")
    echo "$(cat "$out/jobs/$job.file"): the preprocessor fails on it: $error" >>"$findings"
  done
  find "$out/jobs" -name '*.edges' -exec cat {} + | cat - "$out/text.edges" |
    awk -v root="$root" "$judge_edges" >>"$findings"

  for dir in "$root"/tests/*/; do
    dir=${dir%/}
    dir=${dir#"$root"/}
    case ${dir#tests/} in
      support | platform | e2e | fault | real | data | hook | peers) continue ;;
    esac
    [ -d "$root/src/${dir#tests/}" ] || echo "$dir: mirrors no source folder" >>"$findings"
  done

  sort -u "$findings"
  [ ! -s "$findings" ]
}

# A copy of this tree with an include planted in each way that could slip
# past the check; every one must be reported, with its file and line.
self_test() {
  local copy=$scratch/tree
  mkdir "$copy"
  tar -cf - --exclude=./build --exclude=./.git . | tar -xf - -C "$copy"
  plant() {  # FILE LINE TEXT: TEXT becomes line LINE of FILE
    sed -i "$2i\\$3" "$copy/$1"
  }
  plant src/views/web_page.cc 3 '#include <pkt/scan.h>'
  plant src/base/area.cc 3 '  #  include "report/chain.h"'
  plant src/report/chain.h 3 '#define LINKTRAIL_UP "app/driver.h"'
  plant src/report/chain.h 4 '#include LINKTRAIL_UP'
  plant src/lib/str.cc 3 '#include "lib/posix/posix_path.h"'
  plant src/lib/full_path.cc 3 '#include "os2api.h"'
  plant src/lib/win32/file_system.cc 3 '#include <run/run_state.h>'
  plant src/lib/win32/dir_walk.cc 3 ' # include "../os2/find_search.h"'
  mkdir "$copy/src/extra" "$copy/tests/extra2"
  echo '#pragma once' >"$copy/src/extra/extra.h"
  local -a expected=(
    "src/views/web_page.cc:3: src/views includes src/pkt, which is not below it: pkt/scan.h"
    "src/base/area.cc:3: src/base includes src/report, which is not below it: report/chain.h"
    "src/report/chain.h:4: src/report includes src/app, which is not below it: app/driver.h"
    "src/lib/str.cc:3: only the platform folder itself may include lib/posix/posix_path.h"
    "src/lib/full_path.cc:3: only src/lib/os2 may include the OS/2 stand-in: os2api.h"
    "src/lib/full_path.cc: the preprocessor fails on it:"
    "src/lib/win32/file_system.cc:3: src/lib/win32 includes src/run, which is not below it: run/run_state.h"
    "src/lib/win32/dir_walk.cc:3: only the platform folder itself may include lib/os2/find_search.h"
    "src/extra/extra.h: folder src/extra has no layer (scripts/ci-layers.sh)"
    "tests/extra2: mirrors no source folder"
  )
  local failed=0 report=$scratch/report want
  if check_tree "$copy" "$scratch/build" >"$report" 2>"$scratch/stderr"; then
    echo "ci-layers.sh: the planted includes passed the check" >&2
    failed=1
  fi
  for want in "${expected[@]}"; do
    grep -qF -- "$want" "$report" || { echo "ci-layers.sh: not reported: $want" >&2; failed=1; }
  done
  # Without MinGW-w64 the Win32 files are read as text: the same findings.
  {
    text_edges "$copy/src/lib/win32/file_system.cc" "$copy"
    text_edges "$copy/src/lib/win32/dir_walk.cc" "$copy"
  } | awk -v root="$copy" "$judge_edges" >"$scratch/text.report"
  for want in "${expected[6]}" "${expected[7]}"; do
    grep -qF -- "$want" "$scratch/text.report" ||
      { echo "ci-layers.sh: not reported from the text: $want" >&2; failed=1; }
  done
  if [ "$failed" -ne 0 ]; then
    echo "ci-layers.sh: the check missed planted includes; it reported:" >&2
    cat "$report" "$scratch/stderr" >&2
    return 1
  fi
  echo "ci-layers.sh: every planted include was reported (${#expected[@]} cases)"
}

scratch=$(cd "$(mktemp -d "${TMPDIR:-/tmp}/linktrail-layers.XXXXXX")" && pwd -P)
trap '[ -n "${LINKTRAIL_LAYERS_KEEP:-}" ] || rm -rf "$scratch"' EXIT

if [ "${1:-}" = --tree ]; then
  check_tree "$2" "$scratch/build"
  exit
fi

if ! check_tree . "$scratch/build" >"$scratch/findings"; then
  cat "$scratch/findings" >&2
  echo "ci-layers.sh: includes that break the layers (see doc/architecture.md)" >&2
  exit 1
fi
echo "ci-layers.sh: every include points down its layers" \
  "($(find "$scratch/build/jobs" -name '*.sh' | wc -l) preprocessor runs)"
rm -rf "$scratch/build"
self_test

#!/usr/bin/env bash
# The route views in the real tools. On a scratch copy of the example node,
# every DOT file the program writes must be accepted by Graphviz's dot -Tsvg,
# and the route page must load from a file URL in headless Chromium, whose
# DOM must show the areas, systems and marks; a phone-sized screenshot goes
# to build/views/route-page.png (doc/route-page.png is one of them). Then an
# area with a hostile tag and a nodelist with a hostile name: their page must
# show both as text, with no markup of theirs in the DOM. Installs graphviz
# and chromium when missing; every browser run is bounded by a timeout.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
fail() {
  echo "ci-views: $*" >&2
  exit 1
}

scripts/install-deps.sh graphviz chromium
scripts/install-deps.sh native
cmake --preset default >/dev/null
cmake --build --preset default --target linktrail >/dev/null
program=$root/build/release/linktrail

out=$root/build/views
rm -rf "$out"
mkdir -p "$out"
node=$out/node
cp -r examples/. "$node"
cd "$node"
"$program" -c linktrail.cfg -b '*' >/dev/null
mkdir web
"$program" -c linktrail.cfg -n -g '*' -w web -s '*' >"$out/views.txt"
# The README shows the view of INTERZONE.TALK, indented by four blanks.
diff <(sed -n '/^Routes of INTERZONE.TALK:/,/^$/p' "$out/views.txt" | sed '/^$/d') \
  <(sed -n '/^    Routes of INTERZONE.TALK:/,/^[^ ]/p' "$root/README.md" | sed -n 's/^    //p') >&2 ||
  fail "the README's view of INTERZONE.TALK differs from the program's"

# The hostile area: its tag and its feed's nodelist entry try to be markup.
hostile='<SCRIPT>ALERT(1)</SCRIPT>&"Q'"'"$'\xE9'
printf 'Area %s 30\nNodelist nodelist/NODELIST.*\n' "$hostile" >>linktrail.cfg
mkdir -p nodelist
printf 'Zone,2,Europe,Europe,Z,-,300,\r\nHost,5020,Moscow,Moscow,H,-,300,\r\n%s\r\n' \
  ',2,<b>Bold</b>_<script>alert(2)</script>,Khimki_&amp;,S,-,300,CM' >nodelist/NODELIST.358
# One hop: 5020/2 fed this node 5020/1 on 1 January 2000.
python3 - "$hostile" <<'PY'
import struct, sys
tag = sys.argv[1].encode("utf-8", "surrogateescape").upper().replace(b"/", b".")
with open(b"data/" + tag + b".ptb", "wb") as f:
    f.write(struct.pack("<iiiiI", 5020, 1, 5020, 2, 2451544))
PY
mkdir hostile
"$program" -c linktrail.cfg -n -w hostile >/dev/null

dots=(data/*.dot web/*.dot hostile/*.dot)
[ ${#dots[@]} -eq 13 ] || fail "expected 4 + 4 + 5 DOT files, found ${#dots[@]}"
for f in "${dots[@]}"; do
  dot -Tsvg "$f" -o /dev/null 2>"$out/dot.err" || fail "dot -Tsvg rejects $f: $(cat "$out/dot.err")"
  [ ! -s "$out/dot.err" ] || fail "dot -Tsvg complains about $f: $(cat "$out/dot.err")"
done
for f in web/area-*.dot hostile/area-*.dot; do
  [ -s "${f%.dot}.svg" ] || fail "no picture ${f%.dot}.svg beside $f"
done

browser() {
  local profile
  profile=$(mktemp -d "$out/profile.XXXXXX")
  local flags=(--headless --disable-gpu --disable-quic --no-first-run
    --disable-background-networking --disable-component-update --disable-sync
    --user-data-dir="$profile")
  [ "$(id -u)" -ne 0 ] || flags+=(--no-sandbox)
  timeout 60 chromium "${flags[@]}" "$@" 2>>"$out/chromium.err"
}
expect() {
  grep -qF -- "$2" "$out/$1" || fail "the DOM in $1 lacks: $2"
}

page="file://$node/web/index.html"
browser --dump-dom "$page" >"$out/dom.html" || fail "chromium could not load $page"
for text in INTERZONE.TALK R50/ADMIN NET5020.LOCAL FIDOTEST 1010/1000 5030/7 1016/1006 \
  'class="mark loop"' 'class="mark twice"' '<img src="area-2.svg"' \
  'cycle: 1010/1000 -&gt; 5030/7 -&gt; 1010/1000' \
  'fed twice: 5020/1 from 5020/2 (today), 5030/7 (today)'; do
  expect dom.html "$text"
done
browser --hide-scrollbars --window-size=412,1600 --screenshot="$out/route-page.png" "$page" \
  >/dev/null || fail "chromium took no screenshot"
[ -s "$out/route-page.png" ] || fail "the screenshot is empty"

hostile_page="file://$node/hostile/index.html"
browser --dump-dom "$hostile_page" >"$out/hostile-dom.html" ||
  fail "chromium could not load $hostile_page"
for text in '&lt;SCRIPT&gt;ALERT(1)&lt;/SCRIPT&gt;&amp;"Q'"'"'\xE9' \
  '5020/2 &lt;b&gt;Bold&lt;/b&gt; &lt;script&gt;alert(2)&lt;/script&gt;, Khimki &amp;amp;' \
  'class="mark silent"' 'class="mark quiet"'; do
  expect hostile-dom.html "$text"
done
if grep -qiE '<script|<b>' "$out/hostile-dom.html"; then
  fail "markup from a tag or a name reached the DOM"
fi
echo "ci-views: ${#dots[@]} DOT files drawn by dot, two pages checked in Chromium," \
  "screenshot in build/views/route-page.png"

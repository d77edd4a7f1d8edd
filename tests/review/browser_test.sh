#!/usr/bin/env bash
# The review page in a real browser: converts the examples and a script that
# needs a look (tests/review/tree) with `yarshift-batch --report`, opens the
# page in headless Chromium, first as it opens and then with that script
# laid out, and fails on any console message (a script error, or anything
# the page tried to load: its content security policy allows nothing from
# outside). Leaves a screenshot of the laid-out script in
# BUILD_DIR/review-report.png (docs/review-report.png is one of them).
# Installs chromium with apt-get when it is missing.
#
#   bash tests/review/browser_test.sh BUILD_DIR SOURCE_DIR
source "$(dirname "${BASH_SOURCE[0]}")/../package/common.sh"

if ! command -v chromium >/dev/null 2>&1; then
  echo "$test_name: installing chromium"
  run_as_root=()
  [ "$(id -u)" -eq 0 ] || run_as_root=(sudo)
  "${run_as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${run_as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends chromium >/dev/null
fi

mkdir -p "$tmp/review/tree"
cp -r "$source/examples" "$tmp/review/tree/"
cp "$source"/tests/review/tree/*.yar "$tmp/review/tree/"
status=0
(cd "$tmp/review" && "$build/yarshift-batch" --report report.html tree >batch.log 2>&1) || status=$?
[ "$status" -eq 2 ] || fail "yarshift-batch exited $status: $(cat "$tmp/review/batch.log")"
page=$tmp/review/report.html
# The script that needs a look is the first of the list of scripts to check.
index=$(grep -o 'href="#s[0-9]*">tree/needs_look.yar' "$page" | head -1 | sed 's/href="#s\([0-9]*\)".*/\1/')
[ -n "$index" ] || fail "needs_look.yar is not listed"

# Chromium ARGUMENTS... on a profile of its own, nothing fetched or synced;
# its console messages go to $tmp/console.
browse() {
  local sandbox=()
  [ "$(id -u)" -ne 0 ] || sandbox=(--no-sandbox)
  rm -rf "$tmp/profile"
  mkdir "$tmp/profile"
  timeout 120 chromium --headless --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync \
    --user-data-dir="$tmp/profile" "${sandbox[@]}" --enable-logging=stderr --v=0 "$@" \
    2>"$tmp/chromium.log"
  grep -F ':CONSOLE' "$tmp/chromium.log" >"$tmp/console" || true
}

for view in "" "#s$index"; do
  browse --dump-dom "file://$page$view" >"$tmp/dom.html"
  [ ! -s "$tmp/console" ] || fail "console messages on opening $view: $(cat "$tmp/console")"
  grep -q 'data-opened-ms="[0-9]*"' "$tmp/dom.html" ||
    fail "the page's code did not run to its end ($view): $(tail -5 "$tmp/chromium.log")"
done
# The laid-out script: source and output side by side, the markers and the
# messages at their lines.
grep -q '<h2 id="script">tree/needs_look.yar</h2>' "$tmp/dom.html" || fail "the script is not laid out"
[ "$(grep -o '<td class="mk">' "$tmp/dom.html" | wc -l)" -eq 3 ] || fail "not 3 marker lines"
grep -q '<tr id="s'"$index"'-7" class="first "><td class="n">7</td><td class="dg">If, a, eq, b, later</td><td class="n">[0-9]*</td><td class="mk">\*\*\* INTERNAL ERROR' "$tmp/dom.html" ||
  fail "line 7 does not stand beside its marker"
grep -q 'Grüße &lt;b&gt;&amp;amp;&lt;/b&gt; "quoted" &lt;/script&gt;' "$tmp/dom.html" ||
  fail "Windows-1252 text not decoded or not escaped"

browse --window-size=1280,900 --hide-scrollbars --screenshot="$build/review-report.png" \
  "file://$page#s$index" >/dev/null
[ ! -s "$tmp/console" ] || fail "console messages on the screenshot: $(cat "$tmp/console")"
[ -s "$build/review-report.png" ] || fail "no screenshot"
echo "browser_test: $(wc -c <"$page") bytes of page, no console message, screenshot in $build/review-report.png"

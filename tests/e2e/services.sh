#!/usr/bin/env bash
# End-to-end checks of the shell services that need no bridge: the local-file scheme seen
# from the real page (an image beside a document, refusals, its own origin) and the web
# view's settings; then the GTK backends' own tests on the same display.
#   bash tests/e2e/services.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/e2e/lib.sh
source "$here/lib.sh"
e2e_begin e2e-services "${1:-build}"
use_home files

# A document folder with an image whose name needs encoding, and a file in the web view's data.
docs="$work/my docs/笔记 #1"
mkdir -p "$docs/img"
cp "$root/icons/32x32.png" "$docs/img/shot (1).png"
printf '0123456789' >"$docs/ten.txt"
mkdir -p "$XDG_DATA_HOME"
start_app "$exe" files
wait_for_line "$app_err" 'page loaded'
webview_data=$(find "$XDG_DATA_HOME" -maxdepth 2 -type d -name webview | head -n1)
[[ -n "$webview_data" ]] || fail "no web view data folder under $XDG_DATA_HOME"
printf 'secret' >"$webview_data/planted.txt"
ln -s "$webview_data" "$docs/shortcut"

# Encodes like the page's toLocalFileUrl: every segment percent-encoded, "/" kept.
url_of() {
  node -e 'const p = process.argv[1]; console.log("dreva-file://localhost" +
    p.split("/").map((s) => encodeURIComponent(s).replace(/[!\x27()*]/g, (c) => "%" + c.charCodeAt(0).toString(16).toUpperCase())).join("/"))' "$1"
}

echo "== an image beside a document through the local-file scheme"
img_url=$(url_of "$docs/img/shot (1).png")
command_app eval "window.__img = null; { const i = new Image(); i.onload = () => { window.__img = i.naturalWidth; }; i.onerror = () => { window.__img = -1; }; i.src = $(node -e 'console.log(JSON.stringify(process.argv[1]))' "$img_url"); } 'started'" >/dev/null
for _ in $(seq 50); do
  width=$(command_app eval 'window.__img')
  [[ "$width" != "null" ]] && break
  sleep 0.1
done
[[ "$width" == "32" ]] || fail "image through $img_url: naturalWidth $width"
pass "the image shows with naturalWidth 32 ($img_url)"

echo "== a relative image under <base> at the document's folder"
base_url="$(url_of "$docs")/"
command_app eval "window.__rel = null; { const b = document.createElement('base'); b.href = $(node -e 'console.log(JSON.stringify(process.argv[1]))' "$base_url"); document.head.prepend(b); const i = new Image(); i.onload = () => { window.__rel = i.naturalWidth; }; i.onerror = () => { window.__rel = -1; }; i.src = 'img/shot%20(1).png'; } 'started'" >/dev/null
for _ in $(seq 50); do
  rel=$(command_app eval 'window.__rel')
  [[ "$rel" != "null" ]] && break
  sleep 0.1
done
[[ "$rel" == "32" ]] || fail "relative image under <base>: naturalWidth $rel"
command_app eval "document.querySelector('base').remove(); 'removed'" >/dev/null
pass "a relative address resolves against the document folder"

echo "== refused paths and other origins"
probe() {
  # Loads URL as an image and answers "load" or "error".
  command_app eval "window.__probe = null; { const i = new Image(); i.onload = () => { window.__probe = 'load'; }; i.onerror = () => { window.__probe = 'error'; }; i.src = $(node -e 'console.log(JSON.stringify(process.argv[1]))' "$1"); } 'started'" >/dev/null
  for _ in $(seq 50); do
    result=$(command_app eval 'window.__probe')
    [[ "$result" != "null" ]] && break
    sleep 0.1
  done
  printf '%s' "$result"
}
cp "$root/icons/32x32.png" "$webview_data/planted.png"
[[ "$(probe "$(url_of "$webview_data/planted.png")")" == '"error"' ]] || fail "the web view's data folder was served"
[[ "$(probe "$(url_of "$docs/shortcut/planted.png")")" == '"error"' ]] || fail "a link into the web view's data was served"
pass "the web view's data folder is refused, also through a link"

# The app page may show local files but not read them: no CORS header on another origin.
command_app eval "window.__fetch = null; fetch($(node -e 'console.log(JSON.stringify(process.argv[1]))' "$(url_of "$docs/ten.txt")")).then((r) => r.text()).then((t) => { window.__fetch = 'read:' + t; }, (e) => { window.__fetch = 'refused'; }); 'started'" >/dev/null
for _ in $(seq 50); do
  fetched=$(command_app eval 'window.__fetch')
  [[ "$fetched" != "null" ]] && break
  sleep 0.1
done
[[ "$fetched" == '"refused"' ]] || fail "a script read a local file: $fetched"
pass "a script of the app origin cannot read a local file"

echo "== web view settings"
# From a timer long after the last script call, as a menu action arrives: WebKit carries a
# user gesture through short timers, so the copy waits 1.5 s to have none.
command_app eval "window.__copied = null; setTimeout(() => { const t = document.createElement('textarea'); t.value = 'copied'; document.body.append(t); t.select(); window.__copied = document.execCommand('copy'); t.remove(); }, 1500); 'started'" >/dev/null
for _ in $(seq 50); do
  copied=$(command_app eval 'window.__copied')
  [[ "$copied" != "null" ]] && break
  sleep 0.1
done
[[ "$copied" == "true" ]] || fail "a script could not copy without a user gesture: $copied"
pass "scripts may use the clipboard without a user gesture"

command_app close >/dev/null
expect_exit 0 "close"
pass "closed with exit status 0"

echo "== the top frame's content rule across starts"
# Compiled once into the web view's cache and loaded from there at each later start; compiled
# again where what is stored cannot be loaded. At every start a refresh of the top frame to a
# web address is stopped before it is sent.
use_home rules
start_http_server
rules="$XDG_CACHE_HOME/app.dreva.markdown/webview/content-rules"
mkdir -p "$rules"
printf 'an older text of the rule' >"$rules/ContentRuleList-top-frame"
stored() { find "$rules" -name 'ContentRuleList-top-frame*' -printf '%f %i %T@ %s\n' 2>/dev/null | sort; }
start_with_rule() {
  start_app "$exe" "rules-$1" "${@:2}"
  wait_for_line "$app_err" 'page loaded'
  command_app eval "{ const m = document.createElement('meta'); m.httpEquiv = 'refresh'; m.content = '0;url=http://127.0.0.1:$port/refresh-$1'; document.head.append(m); } 'added'" >/dev/null
  wait_for_line "$app_err" "Content blocker prevented .* from loading a resource from http://127.0.0.1:$port/refresh-$1"
  command_app close >/dev/null
  expect_exit 0 "close after the start $1"
}
start_with_rule first
for _ in $(seq $((E2E_TIMEOUT * 10))); do (($(stored | wc -l) == 1)) && break; sleep 0.1; done
first=$(stored)
[[ $(wc -l <<<"$first") == 1 && "$first" == ContentRuleList-top-frame-* ]] ||
  fail "the first start left $first in the rules' folder"
pass "a first start compiles the rule into the cache and removes the one an older text left"
start_with_rule second
[[ "$(stored)" == "$first" ]] || fail "the second start saved the rule again: $first, then $(stored)"
pass "a second start loads the stored rule and writes nothing"
printf 'not a compiled rule' >"$rules/${first%% *}"
start_with_rule damaged
[[ "$(stored)" != "$first" && "$(cat "$rules/${first%% *}")" != 'not a compiled rule' ]] ||
  fail "the damaged rule was kept: $(stored)"
pass "a stored rule that cannot be loaded is compiled again"
blocked="$work/blocked-cache"
mkdir -p "$blocked"
printf 'not a folder' >"$blocked/app.dreva.markdown"
mkdir -p "$work/tmp-no-cache"
start_with_rule no-cache XDG_CACHE_HOME="$blocked" TMPDIR="$work/tmp-no-cache"
[[ -z "$(ls -A "$work/tmp-no-cache")" ]] || fail "the run left in its temporary folder: $(ls -A "$work/tmp-no-cache")"
pass "with a cache folder that cannot be made the rule is compiled for the run, which leaves no file behind"
! grep -q '^request ' "$http_log" || fail "the loopback server saw requests: $(cat "$http_log")"
pass "the loopback server saw no request"

echo "== the GTK backends on the display: theme, close request, message boxes, the clipboard"
dbus-run-session -- "$build_dir/dreva-gtk-tests" >"$work/gtk-tests.out" 2>"$work/gtk-tests.err" ||
  { cat "$work/gtk-tests.out"; fail "dreva-gtk-tests"; }
pass "$(grep -E '^\[  PASSED  \]' "$work/gtk-tests.out")"

#!/usr/bin/env bash
# End-to-end run of the real program under Xvfb: page load from the embedded table, the
# window, the content-security policy, persistence, closing, the host bridge (bridge.sh, with
# the WebDriver client webdriver.mjs), and every failed start.
#   bash tests/e2e/run.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/e2e/lib.sh
source "$here/lib.sh"
e2e_begin e2e "${1:-build}"

echo "== a start that loads the page and closes"
use_home main
start_app "$exe" main
wait_for_line "$app_err" 'CONSOLE .*\[dreva-desktop\] page loaded'
pass "the page loaded from the embedded table"
info=$(command_app window)
# The application names the window after the document once it has started.
json_check "$info" 'v.label === "main" && v.title === "Untitled.md — Dreva Markdown" && v.width === 1280 && v.height === 800' window
pass "window main, 1280 x 800, titled after the untitled document"
page=$(command_app eval 'JSON.stringify([location.href, document.getElementById("dreva-root").dataset.state])')
json_check "$page" 'JSON.parse(v)[0] === "dreva://app/index.html" && JSON.parse(v)[1] === "loaded"' page
command_app eval 'document.title = "changed by the page"' >/dev/null
json_check "$(command_app window)" 'v.title === "Untitled.md — Dreva Markdown"' "title after the page changed its own"
pass "the page's <title> does not reach the window title"

# One request through the real scheme handler: a route of the page falls back to index.html.
xhr='const x = new XMLHttpRequest(); x.open("GET", "/settings/route", false); x.send();'
served=$(command_app eval "$xhr"' JSON.stringify([x.status, x.getResponseHeader("Content-Type"), x.getResponseHeader("Content-Security-Policy"), x.responseText.includes("dreva-root")])')
json_check "$served" 'JSON.parse(v)[0] === 200 && JSON.parse(v)[1].startsWith("text/html") && JSON.parse(v)[2].includes("script-src") && JSON.parse(v)[3]' "a route of the page"
pass "a path outside the table serves the page, with the policy header"

command_app eval "$(grep -v '^//' "$here/csp-probe.js" | tr '\n' ' ')" >/dev/null
# The javascript: navigation is refused asynchronously; wait for its report.
for _ in $(seq 50); do
  probe=$(command_app eval 'window.__drevaCspProbe')
  node -e 'process.exit(JSON.parse(process.argv[1]).violations.length >= 3 ? 0 : 1)' "$probe" && break
  sleep 0.2
done
json_check "$probe" '!v.inline && !v.handler && !v.jsurl' "content-security policy"
json_check "$probe" 'v.violations.length >= 3 && v.violations.every((d) => d.startsWith("script-src"))' \
  "policy violations"
pass "inline script, inline handler and javascript: link are refused ($probe)"

command_app eval 'localStorage.setItem("dreva-e2e", "kept"); "stored"' >/dev/null
shot="$output/main-window.png"
command_app snapshot "$shot" >/dev/null
[[ "$(head -c 8 "$shot" | od -An -tx1 | tr -d ' \n')" == "89504e470d0a1a0a" ]] || fail "no PNG at $shot"
pass "screenshot in ${shot#"$root/"}"
command_app close >/dev/null
expect_exit 0 "close"
pass "closing the window ends the program with exit status 0"

echo "== local storage persists across starts"
start_app "$exe" again
wait_for_line "$app_err" 'page loaded'
kept=$(command_app eval 'localStorage.getItem("dreva-e2e")')
[[ "$kept" == '"kept"' ]] || fail "local storage after a restart: $kept"
command_app close >/dev/null
expect_exit 0 "second close"
pass "local storage kept across starts"

echo "== a second start is a second process with its own window"
start_app "$exe" first
first=("$app_pid" "$app_out" "$app_err" "$app_control")
wait_for_line "$app_err" 'page loaded'
start_app "$exe" second
wait_for_line "$app_err" 'page loaded'
command_app close >/dev/null
expect_exit 0 "second instance"
app_pid=${first[0]} app_out=${first[1]} app_err=${first[2]} app_control=${first[3]}
json_check "$(command_app window)" 'v.label === "main"' "first instance after the second closed"
command_app close >/dev/null
expect_exit 0 "first instance"
pass "two starts ran side by side and each ended with exit status 0"

# shellcheck source=tests/e2e/bridge.sh
source "$here/bridge.sh"

echo "== failed starts"
use_home failures
expect_start_failure thread "$exe" "unable to create thread with 8MiB stack: " DREVA_TEST_FAIL=thread
expect_start_failure context "$exe" "the generated context failed during creation" DREVA_TEST_FAIL=context
expect_start_failure application "$exe" "failed to build the application: " DREVA_TEST_FAIL=application
expect_start_failure window "$exe" "failed to set up the application: " DREVA_TEST_FAIL=window
# No folder to compile the top frame's content rule in: the window would load its page without it.
mkdir -p "$work/blocked-cache"
printf 'not a folder' >"$work/blocked-cache/app.dreva.markdown"
expect_start_failure no-content-rule "$exe" "failed to set up the application: the top frame's content rules were not compiled: " \
  XDG_CACHE_HOME="$work/blocked-cache" TMPDIR="$work/no-such-folder"
expect_start_failure no-display "$release" "failed to build the application: cannot open display" \
  -u DISPLAY -u WAYLAND_DISPLAY
expect_start_failure release-refuses-test-switches "$release" "is a switch of the test build" \
  DREVA_TEST_FAIL=window
expect_start_failure release-refuses-settings-fault "$release" \
  "DREVA_TEST_FAIL_SETTINGS_WRITE is a switch of the test build" DREVA_TEST_FAIL_SETTINGS_WRITE=1
expect_start_failure unknown-settings-fault "$exe" "DREVA_TEST_FAIL_SETTINGS_WRITE: expected 1" \
  DREVA_TEST_FAIL_SETTINGS_WRITE=yes
expect_start_failure release-refuses-broken-page "$release" \
  "DREVA_TEST_BROKEN_PAGE is a switch of the test build" DREVA_TEST_BROKEN_PAGE=1
expect_start_failure unknown-broken-page "$exe" "DREVA_TEST_BROKEN_PAGE: expected 1" DREVA_TEST_BROKEN_PAGE=yes

echo "e2e: all passed"

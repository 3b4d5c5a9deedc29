# The host bridge through the real program: the own commands, the access table, the token and
# origin checks, the main frame's loads, new windows, printing and external open. Sourced by
# run.sh after its helpers and display are set up.

echo "== the host bridge"
node "$here/other-origin.mjs" >"$work/other-origin.port" &
server_pid=$!
for _ in $(seq 50); do [[ -s "$work/other-origin.port" ]] && break; sleep 0.1; done
other_origin="http://127.0.0.1:$(cat "$work/other-origin.port")"

use_home bridge
print_file="$work/print.pdf"
start_app "$exe" bridge DREVA_TEST_PRINT_TO="$print_file" -- \
  notes.md -v README.MARKDOWN a.txt notes.md -x.md .md archive.md.bak C:/Docs/plan.markdown
wait_for_line "$app_err" 'page loaded'
arm_probe

# Relative arguments are taken in the folder the program started in ("C:" is a name here).
json_check "$(host_call get_startup_files '{}')" \
  "v.status === 200 && v.text === JSON.stringify(['notes.md', 'README.MARKDOWN', 'notes.md', 'C:/Docs/plan.markdown'].map((p) => $(node -e 'console.log(JSON.stringify(process.argv[1]))' "$(pwd -P)") + '/' + p))" \
  "get_startup_files"
pass "get_startup_files answers the Markdown arguments in order, made absolute in the starting folder"

json_check "$(host_call dialog_ask '{}')" 'v.status === 400 && v.text === "Command dialog_ask not allowed by ACL"' "ungranted"
json_check "$(host_call window_title '{}')" 'v.status === 400 && v.text === "Command window_title not found"' "no handler"
pass "an ungranted command is refused by the access table"

# A raw-bytes call: the record travels percent-encoded in a header, the bytes as the body; the
# file service writes exactly those bytes under the path the header names.
raw_file="$work/é x.bin"
raw=$(page_async "return await window.__e2e.bytesCall('fs_write_file', encodeURIComponent(JSON.stringify({path: $(node -e 'console.log(JSON.stringify(process.argv[1]))' "$raw_file")})), [0, 255]);")
json_check "$raw" 'v.status === 200 && v.text === "null"' "a raw-bytes call"
[[ "$(od -An -tx1 "$raw_file" | tr -d ' ')" == "00ff" ]] || fail "the raw bytes did not arrive unchanged in $raw_file"
raw=$(page_async "return await window.__e2e.bytesCall('fs_write_file', '%7Bnot json', [1]);")
json_check "$raw" 'v.status === 400 && v.text === "invalid JSON arguments"' "a raw-bytes call with a broken record"
pass "raw-bytes calls carry their record in a header"

json_check "$(page_async "return await window.__e2e.call('get_startup_files', {}, {'Dreva-Token': 'guess'});")" \
  'v.status === 400 && v.text.includes("token")' "a call without the token"
pass "a call without the page's token is refused"

marker="$work/frame-marker"
results=$(page_async "return await window.__e2e.frameCall('$other_origin', '$marker');")
json_check "$results" 'v.length === 2 && v.every((r) => !r.startsWith("status 200"))' "calls from a framed page"
[[ ! -e "$marker" ]] || fail "a framed page of another origin ran a command"
# Both reached the host and met its checks: the first lacks the token, the second (given the
# token, as if it had leaked) betrays its origin.
wait_for_line "$app_err" 'bridge: refused run_command: the call does not carry the page.s token'
wait_for_line "$app_err" 'bridge: refused run_command: the call comes from another origin'
pass "calls from a frame of another origin are refused, with or without the token ($results)"

run=$(host_call run_command '{command: "sh", args: ["-c", "printf \"%s|\" \"$@\"", "sh", "a b", "say \"hi\""], cwd: "", timeoutMs: 5000}')
json_check "$run" 'v.status === 200 && v.text === JSON.stringify({stdout: "a b|say \"hi\"|", stderr: "", code: 0})' "run_command"
pass "run_command answers from its own thread ($run)"

page_async "location.href = '$other_origin/elsewhere.html'; return 1;" >/dev/null
# Stopped by the top frame's content rule before any request, not on the answer.
wait_for_line "$app_err" "Content blocker prevented .* from loading a resource from $other_origin/elsewhere.html"
page_async "location.reload(); return 1;" >/dev/null
# The refusal is logged once the navigation's decision is made: nothing of it comes later.
wait_for_line "$app_err" 'refused a navigation to dreva://app/index.html'
json_check "$(page_async 'return [location.href, window.__e2e.state.marker];')" \
  'v[0] === "dreva://app/index.html" && v[1] === "kept"' "the page after a navigation and a reload"
pass "a navigation and a reload of the main frame are refused; the page lives on"

json_check "$(page_async "return window.open('$other_origin/popup.html') === null;")" 'v === true' "window.open"
page_async "window.__e2e.clickBlank('ftp://example.com/file'); return 1;" >/dev/null
pass "no new window opens"

devtools_state() {
  local want=$1
  for _ in $(seq 50); do
    [[ "$(command_app devtools)" == "$want" ]] && return 0
    sleep 0.1
  done
  fail "the developer tools are not $want"
}
json_check "$(host_call open_devtools '{}')" 'v.status === 200 && v.text === "null"' "open_devtools"
devtools_state open
host_call open_devtools '{}' >/dev/null
devtools_state closed
pass "open_devtools opens the developer tools and closes them again"

json_check "$(page_async 'const r = await window.__e2e.call("print_window", {}); return [r, window.__e2e.state.afterprint];')" \
  'v[0].status === 200 && v[0].text === "null" && v[1] === 0' "print_window"
for _ in $(seq 100); do
  [[ -s "$print_file" ]] && [[ "$(page_async 'return window.__e2e.state.afterprint;')" == 1 ]] && break
  sleep 0.1
done
[[ "$(head -c 4 "$print_file" 2>/dev/null)" == "%PDF" ]] || fail "no PDF printed to $print_file"
pass "print_window answers before printing, which ends in a PDF and the page's afterprint"

page_async "window.__e2e.clickBlank('https://example.com/opened'); return 1;" >/dev/null
wait_for_line "$app_out" 'external-open ok https://example.com/opened'
# Links are opened in turn: once a second one is, a repeat of the first would have been too.
page_async "window.__e2e.clickBlank('https://example.com/second'); return 1;" >/dev/null
wait_for_line "$app_out" 'external-open ok https://example.com/second'
(($(grep -c 'external-open ok https://example.com/opened' "$app_out") == 1)) || fail "the link was opened more than once"
pass "a _blank link reaches the recording opener once"

json_check "$(command_app window)" 'v.title === "Untitled.md — Dreva Markdown"' "the GTK title through the hook"
command_app dialog-answer '"Yes"' >/dev/null
command_app drop '{"paths":["/tmp/a.md"],"position":{"x":10,"y":20}}' >/dev/null
pass "test hooks: the GTK title, a scripted dialog answer, a synthetic drop"

# After each crash of the web process under a page that had loaded, the page comes back, with a
# new set of callbacks.
for loads in 2 3; do
  command_app crash >/dev/null
  for _ in $(seq $((E2E_TIMEOUT * 10))); do (($(grep -c 'page loaded' "$app_err") >= loads)) && break; sleep 0.1; done
  (($(grep -c 'page loaded' "$app_err") == loads)) || fail "the page did not come back after crash $((loads - 1))"
  arm_probe
  json_check "$(host_call get_startup_files '{}')" 'v.status === 200' "a call after reload $((loads - 1))"
done
pass "the page comes back after each crash of the web process, and the bridge answers it"

command_app close >/dev/null
expect_exit 0 "bridge run"
kill "$server_pid" 2>/dev/null || true
server_pid=""

echo "== through WebDriver"
use_home webdriver
start_webdriver
timeout 60 node "$here/webdriver.mjs" "$driver_port" "$exe" "$here/webdriver-checks.mjs" \
  "$output/webdriver.png" || { tail -n 20 "$driver_log"; fail "the WebDriver checks failed"; }
# The driver owns the program's standard output: the page's console arrives there.
grep -q 'CONSOLE .*\[dreva-desktop\] page loaded' "$driver_log" || fail "no console line through the driver"
kill -- "-$driver_pid" 2>/dev/null || true
driver_pid=""
pass "WebKitWebDriver started the program, ran scripts, sent keys, took a screenshot"

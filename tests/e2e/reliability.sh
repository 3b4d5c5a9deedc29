#!/usr/bin/env bash
# Faults injected into the real program, and what the user's text and files go through: a web
# process killed, a save past the file-size limit, a file changed by another program, a save with
# AI proposals pending, files that are not UTF-8, a read-only file, stale temporary files, broken
# settings, an unwritable data folder, FIFOs named .md, and a failing upload script.
#   bash tests/e2e/reliability.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/e2e/lib.sh
source "$here/lib.sh"
e2e_begin e2e-reliability "${1:-build}"
use_home reliability

js() { node -e 'console.log(JSON.stringify(process.argv[1]))' "$1"; }
page_until() {
  page_async "const t = window.__DREVA_TEST_PAGE__;
    for (let i = 0; i < $((E2E_TIMEOUT * 20)) && !($1); i++) await new Promise((r) => setTimeout(r, 50));
    return $2;"
}
press() { xdotool key --clearmodifiers "$@"; }
# Waits until the window title satisfies the JavaScript expression over `v`.
title_until() {
  for _ in $(seq $((E2E_TIMEOUT * 10))); do
    node -e 'const v = JSON.parse(process.argv[1]).title; process.exit(eval(process.argv[2]) ? 0 : 1)' \
      "$(command_app window)" "$1" && return 0
    sleep 0.1
  done
  fail "the title never satisfied $1: $(command_app window)"
}
# Waits until the dialogs shown so far satisfy the expression over `v` (their list).
dialogs_until() {
  for _ in $(seq $((E2E_TIMEOUT * 10))); do
    node -e 'const v = JSON.parse(process.argv[1]); process.exit(eval(process.argv[2]) ? 0 : 1)' \
      "$(command_app dialogs)" "$1" && return 0
    sleep 0.1
  done
  fail "the dialogs never satisfied $1: $(command_app dialogs)"
}
# Waits for the Nth "page loaded" of the run.
loads_until() {
  for _ in $(seq $((E2E_TIMEOUT * 10))); do
    (($(grep -c 'page loaded' "$app_err" || true) >= $1)) && return 0
    sleep 0.1
  done
  fail "the page did not load $1 times: $(tail -n 20 "$app_err")"
}
focus_window() {
  local id
  id=$(xdotool search --sync --name 'Dreva Markdown$' | head -n1)
  xdotool windowfocus --sync "$id"
}
# Puts the cursor at the end of the document and types TEXT as a user does.
type_at_end() {
  page_async "const v = window.__DREVA_TEST_PAGE__.editor.view; v.focus();
    v.dispatch({ selection: { anchor: v.state.doc.length } }); return true;" >/dev/null
  xdotool type --delay 20 "$1"
}
# The pid of the program's web process (a child of the program inside its process group).
web_process() {
  pgrep -g "$app_pid" -f WebKitWebProcess | head -n1
}
# Waits until the host holds the page's text ending in SUFFIX.
kept_until() {
  page_until "(await t.invoke('draft_get', {}))?.text.endsWith($(js "$1"))" 'true' >/dev/null
}
# Sends several control lines in one write, so that they run in one turn of the main loop.
control_lines() { timeout 10 bash -c 'printf "$1" >"$2"' _ "$1" "$app_control"; }

docs="$work/docs"
mkdir -p "$docs"

echo "== a killed web process loses no unsaved text, however often"
printf '# Notes\n\nfirst line\n' >"$docs/crash.md"
start_app "$exe" crash -- "$docs/crash.md"
wait_for_line "$app_err" 'page loaded'
focus_window
type_at_end ' typed'
title_until 'v.startsWith("• crash.md")'
kept_until ' typed'
victim=$(web_process)
[[ -n "$victim" ]] || fail "no web process found"
kill -9 "$victim"
loads_until 2
restored=$(page_until 't.editor && t.editor.getMarkdown().endsWith(" typed")' 't.editor.getMarkdown()')
json_check "$restored" 'v === "# Notes\n\nfirst line\n typed"' "the text after the first crash"
title_until 'v === "• crash.md — Dreva Markdown"'
dialogs_until 'v.some((d) => d.message.includes("未保存的内容已恢复"))'
cmp -s <(printf '# Notes\n\nfirst line\n') "$docs/crash.md" || fail "the crash changed the file"
command_app snapshot "$output/reliability-restored.png" >/dev/null
pass "after kill -9 of the web process the page comes back with the unsaved text, the title still marked and a notice"
focus_window
type_at_end ' again'
kept_until ' again'
command_app crash >/dev/null
loads_until 3
page_until 't.editor && t.editor.getMarkdown().endsWith(" typed again")' 'true' >/dev/null
title_until 'v === "• crash.md — Dreva Markdown"'
focus_window
press ctrl+s
title_until 'v === "crash.md — Dreva Markdown"'
[[ "$(cat "$docs/crash.md")" == $'# Notes\n\nfirst line\n typed again' ]] || fail "Ctrl+S after the second crash wrote: $(cat "$docs/crash.md")"
pass "a second crash recovers the same way, and Ctrl+S then saves the text"

echo "== a window whose page is gone asks before it closes"
type_at_end ' unsaved'
kept_until ' unsaved'
command_app dialog-answer '"No"' >/dev/null
before=$(grep -c '^dreva-test: close ' "$app_out" || true)
control_lines 'crash\nclose\n'
wait_for_line "$app_out" "^dreva-test: close ok"
dialogs_until 'v.at(-1).message === "当前文档尚未保存，是否丢弃修改？" && v.at(-1).buttons === "YesNo"'
loads_until 4
page_until 't.editor && t.editor.getMarkdown().endsWith(" unsaved")' 'true' >/dev/null
kill -0 "$app_pid" 2>/dev/null || fail "the window closed although the question was answered No"
command_app dialog-answer '"Yes"' >/dev/null
control_lines 'crash\nclose\n'
expect_exit 0 "close of a page-less window after Yes"
pass "with the page gone, a close asks the unsaved-changes question in the host: No keeps the window, Yes closes it"

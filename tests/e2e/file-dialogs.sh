#!/usr/bin/env bash
# Files and settings as a user meets them in the real window: Save As through GTK's file chooser
# by keyboard; a file clicked in the sidebar, where Ctrl+Z never brings back the previous file's
# text; a file whose name is near the 255-byte limit saved in place; and the settings saved with
# Enter while no keyring can take the AI key.
#   bash tests/e2e/file-dialogs.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/e2e/lib.sh
source "$here/lib.sh"
e2e_begin e2e-file-dialogs "${1:-build}"
use_home file-dialogs

press() { xdotool key --clearmodifiers "$@"; }
title() { command_app window | node -e 'process.stdin.on("data", (d) => console.log(JSON.parse(d).title))'; }
# The id of the visible window titled exactly NAME, once it is up.
window_named() {
  timeout "$E2E_TIMEOUT" xdotool search --sync --onlyvisible --name "^$1\$" | head -n1 ||
    fail "no window titled $1"
}
window_gone() {
  for _ in $(seq $((E2E_TIMEOUT * 10))); do
    xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  fail "the window titled $1 stayed open"
}
# Pastes PATH into the name field of the save chooser, in place of what it proposes, and accepts
# it with Return once the paste is in. Pasted rather than typed: the chooser's completion follows
# every typed character and may take the Return. xclip (clipboard_pid) logs each request served.
choose_path() {
  local log="$work/xclip-path.log"
  printf '%s' "$1" >"$work/chosen-path"
  [[ -n "$clipboard_pid" ]] && { kill "$clipboard_pid"; wait "$clipboard_pid" 2>/dev/null || true; }
  xclip -verbose -quiet -selection clipboard -t UTF8_STRING -i "$work/chosen-path" >"$log" 2>&1 &
  clipboard_pid=$!
  wait_for_line "$log" 'request number 1$'
  xdotool windowfocus --sync "$(window_named 保存)"
  press ctrl+a ctrl+v
  wait_for_line "$log" 'request number 2$'
  press Return
  window_gone 保存
}
# The sidebar's entry of the file NAME, and the settings' page button LABEL, as page expressions.
file_entry() { printf '%s' "[...document.querySelectorAll('.dreva-file-item')].find((e) => e.querySelector('.dreva-file-title').textContent === $(js "$1"))"; }
settings_page() { printf '%s' "[...document.querySelectorAll('.dreva-settings-nav-item')].find((e) => e.textContent === $(js "$1"))"; }
focus_main() { xdotool windowfocus --sync "$(xdotool search --sync --name 'Dreva Markdown$' | head -n1)"; }
text_until() { page_until "t.editor.getMarkdown() === $1" 't.editor.getMarkdown()'; }
# Waits until the file at PATH holds TEXT (a trailing line feed aside); fails naming what it holds.
file_until() {
  for _ in $(seq $((E2E_TIMEOUT * 10))); do
    [[ "$(cat "$1" 2>/dev/null)" == "$2" ]] && return 0
    sleep 0.1
  done
  fail "$1 holds '$(cat "$1" 2>&1)', not '$2'; dialogs: $(command_app dialogs)"
}

docs="$work/docs"
mkdir -p "$docs"
printf 'other file\n' >"$docs/other.md"

echo "== Save As with the keyboard; undo in a file just clicked in the sidebar"
start_app "$exe" chooser DREVA_TEST_NATIVE_DIALOGS=1
wait_for_line "$app_err" 'page loaded'
page_until 't.editor' 'true' >/dev/null
focus_main
xdotool type --delay 40 'first draft'
text_until '"first draft"' >/dev/null
press ctrl+shift+s
choose_path "$docs/draft.md"
file_until "$docs/draft.md" 'first draft'
[[ "$(title)" == "draft.md — Dreva Markdown" ]] || fail "the title after Save As: $(title)"
focus_main
xdotool type --delay 40 ' and more'
text_until '"first draft and more"' >/dev/null
press ctrl+s
file_until "$docs/draft.md" 'first draft and more'
pass "Save As to a path pasted into the chooser and Return write the file and name the window; Ctrl+S then saves in place"

# The folder, dropped: its files are in the sidebar; the first click opens draft.md again.
command_app drop "{\"paths\":[$(js "$docs")],\"position\":{\"x\":400,\"y\":300}}" >/dev/null
click_element "$(file_entry draft.md)"
text_until '"first draft and more"' >/dev/null
focus_main
press ctrl+End
xdotool type --delay 40 ' typed'
text_until '"first draft and more typed"' >/dev/null
press ctrl+s
file_until "$docs/draft.md" 'first draft and more typed'
click_element "$(file_entry other.md)"
text_until '"other file\n"' >/dev/null
focus_main
press ctrl+z ctrl+z
# The keys went in once a key typed after them shows.
xdotool type --delay 40 '!'
json_check "$(page_until 't.editor.getMarkdown().includes("!")' 't.editor.getMarkdown()')" \
  'v.replace("!", "") === "other file\n"' "the text after Ctrl+Z in the file just opened"
typed=$(page_until 'true' 't.editor.getMarkdown()' | node -e 'process.stdin.on("data", (d) => process.stdout.write(JSON.parse(d)))')
press ctrl+s
file_until "$docs/other.md" "$typed"
file_until "$docs/draft.md" 'first draft and more typed'
pass "Ctrl+Z in a file just clicked in the sidebar brings nothing of the previous file into it"
destroy_from_page "the end of the chooser run"

echo "== a file whose name is near the length limit"
long="$docs/$(printf 'n%.0s' $(seq 240)).md"
printf 'long\n' >"$long"
start_app "$exe" long -- "$long"
wait_for_line "$app_err" 'page loaded'
text_until '"long\n"' >/dev/null
focus_main
xdotool type --delay 40 'kept '
text_until '"kept long\n"' >/dev/null
press ctrl+s
file_until "$long" 'kept long'
[[ "$(find "$docs" -name '.*' | wc -l)" == 0 ]] || fail "a temporary file stayed: $(find "$docs" -name '.*')"
pass "a file whose name is 243 bytes is saved in place with Ctrl+S"
destroy_from_page "the end of the long-name run"

echo "== the settings saved with Enter while no keyring can take the key"
use_home no-keyring
start_app_without_bus "$exe" no-keyring
wait_for_line "$app_err" 'page loaded'
page_until 't.editor' 'true' >/dev/null
focus_main
press ctrl+comma
click_element "$(settings_page 'AI 助手')"
page_until "document.querySelector('[data-key=\"ai.apiKey\"]')?.offsetWidth > 0" 'true' >/dev/null
page_async "document.querySelector('[data-key=\"ai.model\"]').value = 'model-typed';
  document.querySelector('[data-key=\"ai.apiKey\"]').focus(); return true;" >/dev/null
key='sk-e2e-enter-no-keyring'
xdotool type --delay 30 "$key"
press Return
shown=""
for _ in $(seq $((E2E_TIMEOUT * 10))); do
  shown=$(command_app dialogs)
  [[ "$shown" == *设置未保存* ]] && break
  sleep 0.1
done
json_check "$shown" 'v.some((d) => d.title === "设置未保存" && d.message.startsWith("无法把 API Key 存入系统钥匙环，设置未保存"))' \
  "the message of the failed save"
json_check "$shown" "!JSON.stringify(v).includes($(js "$key"))" "the key in a message"
# Only the length comes back over the control channel, whose answers are the program's output.
json_check "$(page_until 'true' "document.querySelector('[data-key=\"ai.apiKey\"]')?.value.length ?? null")" \
  "v === ${#key}" "the key field after the failed save"
pass "Enter in the key field saves; with no keyring the save fails in words of the app, and the dialog keeps what was typed"

# Emptied, the key needs no keyring: the same Enter saves and closes the dialog.
page_async "document.querySelector('[data-key=\"ai.apiKey\"]').select(); return true;" >/dev/null
press BackSpace Return
# The workbench keeps its own dialog host, hidden while it shows nothing.
page_until "!document.querySelector('.dreva-dialog-host:not(.is-closing):not([hidden])')" 'true' >/dev/null
settings="$XDG_DATA_HOME/app.dreva.markdown/dreva-config.json"
json_check "$(cat "$settings")" 'v["ai.model"] === "model-typed" && !("ai.apiKey" in v)' "the settings file"
destroy_from_page "the end of the keyring run"
! grep -rqF --devices=skip -- "$key" "$HOME" "$app_out" "$app_err" || fail "the key is in the clear in a file or the output"
pass "with the key emptied Enter saves the settings and closes the dialog; the key is in no file and no output"
echo "e2e-file-dialogs: all passed"

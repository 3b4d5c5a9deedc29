#!/usr/bin/env bash
# End-to-end run of the native menu and the keyboard through the real program: a menu built by
# the page with the page's own callbacks, keys pressed through the X server as a user presses
# them, the Edit items acting on the editor's history, and Quit, from the menu or typed as
# Ctrl+Q, asking about unsaved text in the native dialog.
#   bash tests/e2e/menu-keys.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/e2e/lib.sh
source "$here/lib.sh"
e2e_begin e2e-menu-keys "${1:-build}"
use_home menu-keys

# Waits until EXPRESSION (over the page's parts `t`) holds; answers `t.seen` and the text.
seen_until() { page_until "$1" '({ ...t.seen, doc: t.editor.getMarkdown() })'; }
press() { xdotool key --clearmodifiers "$@"; }
# Presses the key of the page's Mark item and waits for its callback besides EXPRESSION: the
# callback comes after all that the items and keys before it set off, so a count seen then is
# final. Sets seen.
marks=0
after_mark() {
  press ctrl+shift+F8
  marks=$((marks + 1))
  seen=$(seen_until "($1) && t.seen.marks >= $marks")
}

start_app "$exe" menu-keys
wait_for_line "$app_err" 'page loaded'
json_check "$(command_app eval "Object.keys(window.__DREVA_TEST_PAGE__ || {})")" \
  'v.includes("editor") && v.includes("invoke") && v.includes("Channel")' "the test build's page slot"
window_id=$(xdotool search --sync --name 'Dreva Markdown$' | head -n1)
xdotool windowfocus --sync "$window_id"

echo "== a menu built by the page"
# Bold has the editor's own shortcut as its accelerator; Export's key is the menu's alone.
page_async "const t = window.__DREVA_TEST_PAGE__;
  t.seen = { bold: 0, exported: 0, marks: 0, commands: [] };
  t.bus.on('editor:command', (e) => t.seen.commands.push(e.command));
  t.boldAction = new t.Channel(() => t.seen.bold++);
  t.exportAction = new t.Channel(() => t.seen.exported++);
  t.markAction = new t.Channel(() => t.seen.marks++);
  const rid = await t.invoke('menu_new', { kind: 'Menu', options: { items: [
    { text: 'File', items: [{ text: 'Export', action: t.exportAction, accelerator: 'CmdOrCtrl+Shift+F9' },
      { text: 'Mark', action: t.markAction, accelerator: 'CmdOrCtrl+Shift+F8' }] },
    { text: 'Edit', items: [{ item: 'Undo' }, { item: 'Redo' }, { item: 'Separator' }, { item: 'SelectAll' }] },
    { text: 'Format', items: [{ text: 'Bold', action: t.boldAction, accelerator: 'CmdOrCtrl+B' }] }] } });
  await t.invoke('menu_set_as_app_menu', { rid });
  return 'built';" >/dev/null
for item in '["File", "Export"]' '["Format", "Bold"]'; do
  [[ "$(command_app menu "$item")" == activated ]] || fail "the menu item $item was not activated"
done
after_mark 't.seen.bold >= 1 && t.seen.exported >= 1'
json_check "$seen" 'v.bold === 1 && v.exported === 1 && v.commands.length === 0' "callbacks after activation"
pass "each item of the page's menu calls the page's callback once when activated ($seen)"

echo "== shortcuts pressed in the page"
# The editor's keymap takes Ctrl+B, so the menu's accelerator for it must not run as well.
press ctrl+b
after_mark 't.seen.commands.length >= 1'
json_check "$seen" 'v.commands.length === 1 && v.commands[0] === "bold" && v.bold === 1' "Ctrl+B"
pass "Ctrl+B runs the editor's bold command once and not the menu's Bold ($seen)"
# A key the page leaves alone reaches the menu's accelerator.
press ctrl+shift+F9
after_mark 't.seen.exported >= 2'
json_check "$seen" 'v.exported === 2 && v.commands.length === 1' "Ctrl+Shift+F9"
pass "a key only the menu knows runs its item once ($seen)"

echo "== the Edit items and the editor's history"
# The bold command of the shortcut section left its placeholder: the typing starts on an empty text.
page_async "const v = window.__DREVA_TEST_PAGE__.editor.view;
  v.dispatch({ changes: { from: 0, to: v.state.doc.length, insert: '' } }); v.focus(); return true;" >/dev/null
# Two undo steps: the pause, counted from when the page has the first word, outlasts the
# editor's grouping of adjacent typing.
xdotool type --delay 40 'one'
json_check "$(seen_until 't.editor.getMarkdown() === "one"')" 'v.doc === "one"' "the first word"
sleep 1
xdotool type --delay 40 ' two'
seen=$(seen_until 't.editor.getMarkdown() === "one two"')
json_check "$seen" 'v.doc === "one two"' "typed text"
[[ "$(command_app menu '["Edit", "Undo"]')" == activated ]] || fail "Edit > Undo was not activated"
after_mark 't.editor.getMarkdown() !== "one two"'
json_check "$seen" 'v.doc === "one"' "Edit > Undo"
pass "Edit > Undo undoes the editor's last change"
[[ "$(command_app menu '["Edit", "Redo"]')" == activated ]] || fail "Edit > Redo was not activated"
after_mark 't.editor.getMarkdown() === "one two"'
json_check "$seen" 'v.doc === "one two"' "Edit > Redo"
# Undo is labelled with Ctrl+Z in the menu and bound to it in the editor: one press, one step.
press ctrl+z
after_mark 't.editor.getMarkdown() !== "one two"'
json_check "$seen" 'v.doc === "one"' "Ctrl+Z"
pass "Edit > Redo redoes it, and Ctrl+Z pressed in the page undoes exactly one step"
[[ "$(command_app menu '["Edit", "Select All"]')" == activated ]] || fail "Edit > Select All was not activated"
json_check "$(page_async "const v = window.__DREVA_TEST_PAGE__.editor.view;
  return { from: v.state.selection.main.from, to: v.state.selection.main.to, length: v.state.doc.length };")" \
  'v.from === 0 && v.to === v.length' "Edit > Select All"
pass "Edit > Select All selects the editor's whole document"

echo "== replacing the menu"
json_check "$(page_async "const t = window.__DREVA_TEST_PAGE__;
  const mark = new t.Channel(() => t.seen.marks++);
  const rid = await t.invoke('menu_new', { kind: 'Menu', options: { items: [{ text: 'Help', items: [{ item: 'Separator' },
    { text: 'Mark', action: mark, accelerator: 'CmdOrCtrl+Shift+F8' }] }] } });
  await t.invoke('menu_set_as_app_menu', { rid });
  for (let i = 0; i < 100 && !(t.boldAction.closed && t.exportAction.closed); i++) await new Promise((r) => setTimeout(r, 50));
  return { bold: t.boldAction.closed, exported: t.exportAction.closed };")" \
  'v.bold && v.exported' "the old menu's callbacks after a replacement"
press ctrl+shift+F9
# The new menu's Mark key, pressed after it, shows when the old accelerator's key was handled.
after_mark 'true'
json_check "$seen" 'v.exported === 2' "the old accelerator after a replacement"
pass "replacing the menu releases the old menu's callbacks and accelerators"

echo "== Quit"
kill -- "-$app_pid"
wait "$app_pid" 2>/dev/null || true
# Activates the app menu's Quit once the page has built its menu; prints the answer.
quit_from_menu() {
  for _ in $(seq $((E2E_TIMEOUT * 10))); do
    if (command_app menu '["Dreva Markdown", "退出"]' >/dev/null 2>&1); then return 0; fi
    sleep 0.1
  done
  fail "the app menu's Quit never became available"
}
# The unsaved-changes question as the native dialog shows it: its window id once it is up.
question_window() {
  timeout "$E2E_TIMEOUT" xdotool search --sync --onlyvisible --name '^未保存的更改$' | head -n1 ||
    fail "no unsaved-changes question was shown"
}
question_gone() {
  for _ in $(seq $((E2E_TIMEOUT * 10))); do
    xdotool search --onlyvisible --name '^未保存的更改$' >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  fail "the unsaved-changes question stayed open"
}
# Native dialogs, answered through the X server's keys.
start_app "$exe" quit-clean DREVA_TEST_NATIVE_DIALOGS=1
wait_for_line "$app_err" 'page loaded'
quit_from_menu
expect_exit 0 "Quit with nothing unsaved"
pass "Quit with nothing unsaved ends the program at once with status 0"

docs="$work/docs"
mkdir -p "$docs"
printf 'kept\n' >"$docs/quit.md"
# Starts the program as NAME with native dialogs on quit.md and types at the end of its text,
# which is then unsaved.
start_typing() {
  start_app "$exe" "$1" DREVA_TEST_NATIVE_DIALOGS=1 -- "$docs/quit.md"
  wait_for_line "$app_err" 'page loaded'
  window_id=$(timeout "$E2E_TIMEOUT" xdotool search --sync --name 'quit.md — Dreva Markdown$' | head -n1)
  xdotool windowfocus --sync "$window_id"
  page_async "const v = window.__DREVA_TEST_PAGE__.editor.view; v.focus();
    v.dispatch({ selection: { anchor: v.state.doc.length } }); return true;" >/dev/null
  xdotool type --delay 40 'typed'
  json_check "$(seen_until 't.editor.getMarkdown().endsWith("typed")')" 'v.doc === "kept\ntyped"' "the typed text"
  watch_discard_answers
}
# Answers the open question with the key KEY in its window (Escape, alt+y).
answer_question() {
  local question
  question=$(question_window)
  xdotool windowfocus --sync "$question"
  press "$1"
}
# Answers Yes and expects the program to end with status 0 and the file as it was saved.
quit_answered_yes() {
  answer_question alt+y
  expect_exit 0 "$1 answered Yes"
  [[ "$(cat "$docs/quit.md")" == kept ]] || fail "the file changed: $(cat "$docs/quit.md")"
}

start_typing quit-unsaved
quit_from_menu
answer_question Escape
question_gone
json_check "$(page_until 't.discardAnswers.length > 0' '({ answers: t.discardAnswers, doc: t.editor.getMarkdown() })')" \
  'v.answers.length === 1 && v.answers[0] === false && v.doc === "kept\ntyped"' "the text after declining"
kill -0 "$app_pid" 2>/dev/null || fail "the program ended although the question was declined"
[[ "$(cat "$docs/quit.md")" == kept ]] || fail "the file changed: $(cat "$docs/quit.md")"
pass "Quit with unsaved text asks the unsaved-changes question; declining keeps the program and the text"
quit_from_menu
quit_answered_yes Quit
pass "answering Yes ends the program with status 0 and leaves the file as it was saved"

# Ctrl+Q typed, not the menu item: in the editor, and with the page's link dialog open, whose
# fields leave the key to the window.
start_typing quit-keys
press ctrl+q
answer_question Escape
question_gone
xdotool windowfocus --sync "$window_id"
xdotool type --delay 40 ' on'
json_check "$(seen_until 't.editor.getMarkdown().endsWith(" on")')" 'v.doc === "kept\ntyped on"' "typing after declining"
pass "Ctrl+Q typed in the editor asks the unsaved-changes question; declining keeps the text and the keys"
press ctrl+k
page_until "document.activeElement?.getAttribute('name') === 'text'" 'true' >/dev/null
press ctrl+q
quit_answered_yes Ctrl+Q
pass "Ctrl+Q typed with the link dialog open asks too; Yes ends the program with status 0 and the file as saved"

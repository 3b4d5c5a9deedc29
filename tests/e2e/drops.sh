#!/usr/bin/env bash
# Files dragged onto the window from another program, through the X server's drag and drop:
# tests/e2e/drag-source.c stands in for a file manager, and xdotool's pointer carries its drag
# onto the window. A Markdown file with spaces, "#", "%" and CJK in its name opens; a drag that
# only passes over the window changes nothing and leaves the next drop working; a dropped image
# is not taken; a dropped folder lists its files; unsaved text is asked about first; the folder's
# list and the outline by the keyboard.
#   bash tests/e2e/drops.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/e2e/lib.sh
source "$here/lib.sh"
e2e_begin e2e-drops "${1:-build}"
use_home drops


source_exe="$work/drag-source"
# shellcheck disable=SC2046  # pkg-config's flags are words
cc -O2 -Wall -o "$source_exe" "$here/drag-source.c" $(pkg-config --cflags --libs gtk+-3.0) ||
  fail "the drag source did not build"

docs="$work/docs"
mkdir -p "$docs/notes/deeper" "$docs/my notes"
named="$docs/my notes/笔记 #1 100%.md"
printf '# 中文笔记\n' >"$named"
printf 'first\n' >"$docs/first.md"
printf '# In a folder\n' >"$docs/notes/a.md"
{
  printf '# Deeper\n\n'
  for i in $(seq 40); do printf '## Part %s\n\n%s\n\n' "$i" "$(printf 'A line of part %s. %.0s' "$i" $(seq 30))"; done
} >"$docs/notes/deeper/b.md"
cp "$root/icons/32x32.png" "$docs/shot.png"

# The source's window sits right of the program's 1280-pixel-wide window.
source_x=1360 source_y=120
drag_pid=""
drag_log="$work/drag.log"
# Starts a drag source offering PATHS and presses the pointer on it, which starts the drag.
grab() {
  : >"$drag_log"
  "$source_exe" "$source_x" "$source_y" "$@" >"$drag_log" 2>&1 &
  drag_pid=$!
  for _ in $(seq $((E2E_TIMEOUT * 10))); do
    grep -q '^ready' "$drag_log" && break
    sleep 0.1
  done
  grep -q '^ready' "$drag_log" || fail "the drag source did not come up: $(cat "$drag_log")"
  xdotool mousemove --sync $((source_x + 40)) $((source_y + 40)) mousedown 1
}
# Moves the pointer through the points X,Y in turn, a motion at each.
move_through() {
  local point
  for point in "$@"; do
    xdotool mousemove --sync "${point%,*}" "${point#*,}"
    sleep 0.05
  done
}
# Releases the pointer and waits for the source to report how its drag ended: ok or failed.
release_drag() {
  xdotool mouseup 1
  for _ in $(seq $((E2E_TIMEOUT * 10))); do
    grep -q '^ended' "$drag_log" && break
    sleep 0.1
  done
  local ended
  ended=$(grep '^ended' "$drag_log" | head -n1)
  kill "$drag_pid" 2>/dev/null || true
  wait "$drag_pid" 2>/dev/null || true
  drag_pid=""
  printf '%s' "${ended#ended }"
}
# A drag of PATHS from the source onto the editor pane, dropped there; prints how it ended.
drop_on_editor() {
  grab "$@"
  move_through 1300,200 1000,300 700,350 500,400
  release_drag
}
press() { xdotool key --clearmodifiers "$@"; }
title() { command_app window | node -e 'process.stdin.on("data", (d) => console.log(JSON.parse(d).title))'; }

start_app "$exe" drops DREVA_TEST_NATIVE_DIALOGS=1 -- "$docs/first.md"
wait_for_line "$app_err" 'page loaded'
page_until 't.editor && t.editor.getMarkdown() === "first\n"' 'true' >/dev/null

echo "== a Markdown file dragged in from another program"
ended=$(drop_on_editor "$named")
[[ "$ended" == ok ]] || fail "the drop of the named file ended $ended"
opened=$(page_until 't.editor.getMarkdown() === "# 中文笔记\n"' 't.editor.getMarkdown()')
json_check "$opened" 'v === "# 中文笔记\n"' "the dropped file's text"
[[ "$(title)" == "笔记 #1 100%.md — Dreva Markdown" ]] || fail "the title after the drop: $(title)"
# The document just opened has the keyboard.
xdotool windowfocus --sync "$(xdotool search --sync --name 'Dreva Markdown$' | head -n1)"
xdotool type --delay 40 '!'
json_check "$(page_until 't.editor.getMarkdown() !== "# 中文笔记\n"' 't.editor.getMarkdown()')" 'v === "!# 中文笔记\n"' \
  "a key typed after the drop"
page_async "const v = window.__DREVA_TEST_PAGE__.editor.view;
  v.dispatch({ changes: { from: 0, to: 1 } }); return true;" >/dev/null
pass "a file whose name holds a space, \"#\", \"%\" and CJK opens when dropped from another program, with the keyboard"

echo "== a drag that passes over the window without a drop"
grab "$docs/first.md"
move_through 1300,200 900,300 500,400 900,300 1300,200 $((source_x + 40)),$((source_y + 40))
ended=$(release_drag)
[[ "$ended" == failed* ]] || fail "a drag released over its own source ended $ended"
json_check "$(page_until 'true' 't.editor.getMarkdown()')" 'v === "# 中文笔记\n"' "the text after the passing drag"
ended=$(drop_on_editor "$docs/first.md")
[[ "$ended" == ok ]] || fail "the drop after the passing drag ended $ended"
json_check "$(page_until 't.editor.getMarkdown() === "first\n"' 't.editor.getMarkdown()')" 'v === "first\n"' \
  "the file dropped after the passing drag"
pass "a drag that only passes over the window changes nothing, and the next drop opens its file"

echo "== an image file dropped on the window"
ended=$(drop_on_editor "$docs/shot.png")
[[ "$ended" == ok ]] || fail "the drop of the image ended $ended"
# Drops are handled in turn: once the file dropped after the image is open, the image's drop has
# been handled, and had it changed the document the second drop would have asked first.
ended=$(drop_on_editor "$named")
[[ "$ended" == ok ]] || fail "the drop after the image ended $ended"
json_check "$(page_until 't.editor.getMarkdown() === "# 中文笔记\n"' '({ text: t.editor.getMarkdown(), images: document.querySelectorAll(".dreva-render img").length })')" \
  'v.text === "# 中文笔记\n" && v.images === 0' "the editor after the dropped image"
[[ -z "$(find "$docs" -name 'shot*' ! -path "$docs/shot.png")" ]] || fail "the dropped image was copied"
pass "a dropped image file is not opened and changes nothing; the file dropped after it opens"

# The unsaved-changes question as the native dialog shows it, answered with KEY.
answer_question() {
  local question
  question=$(timeout "$E2E_TIMEOUT" xdotool search --sync --onlyvisible --name '^未保存的更改$' | head -n1) ||
    fail "no unsaved-changes question after the drop"
  xdotool windowfocus --sync "$question" key --clearmodifiers "$1"
  for _ in $(seq $((E2E_TIMEOUT * 10))); do
    xdotool search --onlyvisible --name '^未保存的更改$' >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  fail "the unsaved-changes question stayed open"
}

echo "== unsaved text, then a dropped file and a dropped folder"
window_id=$(xdotool search --sync --name 'Dreva Markdown$' | head -n1)
xdotool windowfocus --sync "$window_id"
page_async "const v = window.__DREVA_TEST_PAGE__.editor.view; v.focus();
  v.dispatch({ selection: { anchor: v.state.doc.length } }); return true;" >/dev/null
xdotool type --delay 40 'typed'
page_until 't.editor.getMarkdown().endsWith("typed")' 'true' >/dev/null
watch_discard_answers
ended=$(drop_on_editor "$docs/first.md")
[[ "$ended" == ok ]] || fail "the drop onto unsaved text ended $ended"
answer_question Escape
# The page has its answer once the drop went through the question.
json_check "$(page_until 't.discardAnswers.length > 0' '({ answers: t.discardAnswers, text: t.editor.getMarkdown() })')" \
  'v.answers.length === 1 && v.answers[0] === false && v.text === "# 中文笔记\ntyped"' "the text after declining"
[[ "$(cat "$named")" == '# 中文笔记' ]] || fail "the file changed: $(cat "$named")"
pass "a file dropped onto unsaved text asks first; declining keeps the text and the file"
ended=$(drop_on_editor "$docs/notes")
[[ "$ended" == ok ]] || fail "the drop of the folder ended $ended"
answer_question alt+y
listed=$(page_until "document.querySelectorAll('[data-file-id]').length >= 2" \
  "[...document.querySelectorAll('[data-file-id] .dreva-file-title')].map((e) => e.textContent)")
json_check "$listed" "JSON.stringify(v) === JSON.stringify(['a.md', 'deeper/b.md'])" "the listed files"
pass "a folder dropped onto unsaved text asks first; answered Yes, the sidebar lists its Markdown files ($listed)"

echo "== the dropped folder's sidebar and the outline by the keyboard alone"
# Waits until the focus is on the sidebar's entry or tab showing TEXT (a file entry by its title).
focus_until() {
  local shown='(document.activeElement?.querySelector(".dreva-file-title") ?? document.activeElement)?.textContent' seen
  seen=$(page_until "document.activeElement?.closest('.dreva-sidebar') && $shown === $(js "$1")" "$shown")
  [[ "$seen" == "$(js "$1")" ]] || fail "the focus is on $seen, not on '$1'"
}
editor_focus_until() {
  [[ "$(page_until "document.activeElement?.matches('.cm-content')" "document.activeElement?.className")" == *cm-content* ]] ||
    fail "the editor did not take the focus back"
}
xdotool windowfocus --sync "$window_id"
page_async "window.__DREVA_TEST_PAGE__.editor.view.focus(); return true;" >/dev/null
# Escape lets the next Tab leave the editor (Tab alone indents); Shift+Tab reaches the list's last entry.
press Escape shift+Tab
focus_until deeper/b.md
press Up
focus_until a.md
press Return
page_until 't.editor.getMarkdown() === "# In a folder\n"' 'true' >/dev/null
editor_focus_until
xdotool type --delay 40 'typed'
page_until 't.editor.getMarkdown().includes("typed")' 'true' >/dev/null
press Escape shift+Tab
focus_until deeper/b.md
press Return
answer_question Escape
json_check "$(page_until 'true' 't.editor.getMarkdown()')" 'v.includes("typed")' "the text after declining"
focus_until deeper/b.md
press space
answer_question alt+y
page_until 't.editor.getMarkdown().startsWith("# Deeper")' 'true' >/dev/null
editor_focus_until
pass "Shift+Tab from the editor reaches the file list, the arrows move along it and Enter or Space opens a file, asking first about unsaved text"
press Escape shift+Tab shift+Tab shift+Tab
focus_until 大纲
press Return Tab
focus_until Deeper
downs=()
for _ in $(seq 30); do downs+=(Down); done
press "${downs[@]}" Return
focus_until 'Part 30'
# The preview scrolls smoothly to the heading's block.
at_heading="(() => { const p = document.querySelector('.dreva-preview');
  const h = [...p.querySelectorAll('h2')].find((e) => e.textContent === 'Part 30');
  return p.scrollTop > 0 && Math.abs(p.scrollTop - h.closest('[data-hash]').offsetTop) < 2; })()"
page_until "$at_heading" 'true' >/dev/null
json_check "$(page_until 'true' "[$at_heading, document.querySelector('.dreva-preview').scrollTop]")" \
  'v[0] === true' "the preview at the heading"
pass "the outline tab opens from the keyboard, Tab and the arrows reach its entries and Enter scrolls the preview to the heading"

destroy_from_page "the end of the drops"
echo "e2e-drops: all passed"

#!/usr/bin/env bash
# End-to-end journeys of the whole program in its window: a document from the command line in the
# editor, the preview and the outline; saving with Ctrl+S; the unsaved-changes question on close;
# a dropped folder in the sidebar; the native menu's commands on the editor.
#   bash tests/e2e/app.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/e2e/lib.sh
source "$here/lib.sh"
e2e_begin e2e-app "${1:-build}"
use_home app

js() { node -e 'console.log(JSON.stringify(process.argv[1]))' "$1"; }
# Polls the page until EXPRESSION (over the page's parts `t`) holds; prints VALUE (an expression).
page_until() {
  page_async "const t = window.__DREVA_TEST_PAGE__;
    for (let i = 0; i < $((E2E_TIMEOUT * 20)) && !($1); i++) await new Promise((r) => setTimeout(r, 50));
    return $2;"
}
press() { xdotool key --clearmodifiers "$@"; }

docs="$work/docs"
mkdir -p "$docs/img" "$docs/folder/sub"
cp "$root/icons/32x32.png" "$docs/img/dot.png"
printf '# Title\n\nSome text.\n\n## Second\n\n![dot](img/dot.png)\n\n$$\nx^2\n$$\n' >"$docs/note.md"
printf '# One\n' >"$docs/folder/one.md"
printf '# Two\n' >"$docs/folder/sub/two.md"
note=$(js "$docs/note.md")
node -e 'let s = ""; for (let i = 0; i < 5000; i++) s += (i % 50 === 0 ? "## Part " + i : "Line " + i + " of the long document.") + "\n\n"; process.stdout.write(s)' >"$docs/big.md"

echo "== a document from the command line"
start_app "$exe" first -- "$docs/note.md"
wait_for_line "$app_err" 'page loaded'
window_id=$(xdotool search --sync --name 'Dreva Markdown$' | head -n1)
xdotool windowfocus --sync "$window_id"
shown=$(page_until "document.querySelector('.dreva-render img')?.naturalWidth > 0 && document.querySelector('.dreva-render .katex') && [...document.fonts].some((f) => f.status === 'loaded') && document.querySelectorAll('.dreva-sidebar [data-id], .dreva-sidebar li, .dreva-toc-item').length >= 2" \
  "({ text: t.editor.getMarkdown(), h1: document.querySelector('.dreva-render h1')?.textContent,
      image: document.querySelector('.dreva-render img')?.naturalWidth,
      font: [...document.fonts].some((f) => f.family.replace(/\"/g, '') === 'KaTeX_Main' && f.status === 'loaded'),
      toc: [...document.querySelectorAll('.dreva-sidebar')].map((s) => s.textContent).join('') })")
json_check "$shown" 'v.text.startsWith("# Title") && v.h1 === "Title" && v.image > 0 && v.font && v.toc.includes("Title") && v.toc.includes("Second")' "the opened document"
json_check "$(command_app window)" 'v.title === "note.md — Dreva Markdown"' "the title of the opened document"
command_app snapshot "$output/app-opened.png" >/dev/null
pass "the file given on the command line shows in the editor, the preview (its relative image, math with its fonts under the <base> of the document folder) and the outline ($shown)"

echo "== typing, then Ctrl+S"
page_async "const v = window.__DREVA_TEST_PAGE__.editor.view; v.focus();
  v.dispatch({ selection: { anchor: v.state.doc.length } }); return true;" >/dev/null
xdotool type --delay 30 'more'
page_until 't.editor.getMarkdown().endsWith("more")' 'true' >/dev/null
for _ in $(seq $((E2E_TIMEOUT * 10))); do
  [[ "$(command_app window)" == *'• note.md'* ]] && break
  sleep 0.1
done
json_check "$(command_app window)" 'v.title === "• note.md — Dreva Markdown"' "the title of the unsaved document"
press ctrl+s
for _ in $(seq $((E2E_TIMEOUT * 10))); do
  grep -q 'more$' "$docs/note.md" && break
  sleep 0.1
done
[[ "$(page_async 'return window.__DREVA_TEST_PAGE__.editor.getMarkdown();')" == "$(js "$(cat "$docs/note.md")")" ]] ||
  fail "the file on disk differs from the editor's text"
for _ in $(seq $((E2E_TIMEOUT * 10))); do
  [[ "$(command_app window)" == *'"note.md — '* ]] && break
  sleep 0.1
done
json_check "$(command_app window)" 'v.title === "note.md — Dreva Markdown"' "the title after saving"
pass "Ctrl+S writes the editor's text to the file and the title loses its mark"
command_app dialog-answer "$(js "$docs/copy.md")" >/dev/null
press ctrl+shift+s
for _ in $(seq $((E2E_TIMEOUT * 10))); do
  [[ -f "$docs/copy.md" ]] && break
  sleep 0.1
done
cmp -s "$docs/note.md" "$docs/copy.md" || fail "the copy saved under a new name differs"
for _ in $(seq $((E2E_TIMEOUT * 10))); do
  [[ "$(command_app window)" == *'"copy.md — '* ]] && break
  sleep 0.1
done
json_check "$(command_app window)" 'v.title === "copy.md — Dreva Markdown"' "the title after saving under a new name"
pass "Ctrl+Shift+S saves under the name the save dialog answers"

echo "== the native menu runs the schema's commands"
page_async "const v = window.__DREVA_TEST_PAGE__.editor.view;
  v.dispatch({ changes: { from: 0, to: v.state.doc.length, insert: 'word' }, selection: { anchor: 0, head: 4 } }); return true;" >/dev/null
[[ "$(command_app menu '["格式", "加粗"]')" == activated ]] || fail "格式 > 加粗 was not activated"
page_until 't.editor.getMarkdown() === "**word**"' 'true' >/dev/null
[[ "$(command_app menu '["结构", "引用"]')" == activated ]] || fail "结构 > 引用 was not activated"
page_until 't.editor.getMarkdown() === "> **word**"' 'true' >/dev/null
[[ "$(command_app menu '["组件", "GitHub 告警", "说明"]')" == activated ]] || fail "the alert item was not activated"
page_until 't.editor.getMarkdown().includes("> [!NOTE]")' 'true' >/dev/null
[[ "$(command_app menu '["插入", "链接"]')" == activated ]] || fail "插入 > 链接 was not activated"
page_async "const t = window.__DREVA_TEST_PAGE__;
  for (let i = 0; i < 100 && !document.querySelector('.dreva-dialog-form [name=url]'); i++) await new Promise((r) => setTimeout(r, 50));
  const url = document.querySelector('.dreva-dialog-form [name=url]'), submit = document.querySelector('.dreva-dialog-form button[type=submit]');
  url.value = 'docs/a.md'; submit.click();
  await new Promise((r) => setTimeout(r, 0));
  t.relativeRefused = !!document.querySelector('.dreva-dialog-form') && !t.editor.getMarkdown().includes('docs/a.md');
  url.value = 'https://example.com/'; submit.click(); return true;" >/dev/null
json_check "$(page_until 't.editor.getMarkdown().includes("(https://example.com/)")' 't.relativeRefused')" 'v === true' "a relative address in the link dialog"
[[ "$(command_app menu '["主题", "GitHub"]')" == activated ]] || fail "主题 > GitHub was not activated"
themed=$(page_until "document.getElementById('dreva-root').classList.contains('dreva-theme-github')" "true")
json_check "$themed" 'v === true' "the theme after the menu"
command_app snapshot "$output/app-menu.png" >/dev/null
pass "a format, a structure, an insert with its dialog, a component and a theme run from the native menu"

echo "== closing with unsaved changes"
command_app dialog-answer '"No"' >/dev/null
command_app close >/dev/null
page_until 'false' 'true' >/dev/null
kill -0 "$app_pid" 2>/dev/null || fail "the window closed although the question was answered No"
command_app dialog-answer '"Yes"' >/dev/null
command_app close >/dev/null
expect_exit 0 "close after answering Yes"
pass "the unsaved-changes question keeps the window on No and ends the program on Yes"

echo "== a dropped folder"
start_app "$exe" second
wait_for_line "$app_err" 'page loaded'
command_app drop "{\"paths\":[$(js "$docs/folder")],\"position\":{\"x\":20,\"y\":20}}" >/dev/null
listed=$(page_until "document.querySelectorAll('[data-file-id]').length >= 2" \
  "[...document.querySelectorAll('[data-file-id]')].map((e) => e.getAttribute('data-file-id'))")
json_check "$listed" "v.length === 2 && v[0].endsWith('folder/one.md') && v[1].endsWith('folder/sub/two.md')" "the listed files"
page_async "document.querySelectorAll('[data-file-id]')[1].click(); return true;" >/dev/null
opened=$(page_until 't.editor.getMarkdown() === "# Two\n"' 't.editor.getMarkdown()')
json_check "$opened" 'v === "# Two\n"' "the clicked file"
pass "a dropped folder lists its Markdown files in the sidebar, and a click opens one ($listed)"
command_app close >/dev/null
expect_exit 0 "close of the second start"

echo "== typing in the middle of a 5,000-line document"
start_app "$exe" third -- "$docs/big.md"
wait_for_line "$app_err" 'page loaded'
window_id=$(xdotool search --sync --name 'Dreva Markdown$' | head -n1)
xdotool windowfocus --sync "$window_id"
before=$(page_until "document.querySelectorAll('.dreva-render h2').length === 100 && /[1-9]/.test(document.querySelector('.dreva-statusbar-wrap')?.textContent ?? '')" \
  "document.querySelector('.dreva-statusbar-wrap').textContent")
page_async "const t = window.__DREVA_TEST_PAGE__, v = t.editor.view;
  t.renders = []; t.bus.on('preview:rendered', (e) => t.renders.push(e.partial));
  v.focus(); v.dispatch({ selection: { anchor: v.state.doc.line(5001).to }, scrollIntoView: true }); return true;" >/dev/null
xdotool type --delay 30 ' typed'
after=$(page_until "t.editor.view.state.doc.line(5001).text.endsWith(' typed') && t.renders.length > 0 && document.querySelector('.dreva-statusbar-wrap').textContent !== $(js "$before")" \
  "({ renders: t.renders, status: document.querySelector('.dreva-statusbar-wrap').textContent,
      line: t.editor.view.state.doc.line(5001).text })")
json_check "$after" 'v.renders.length > 0 && v.renders.every((p) => p === true) && v.line.endsWith(" typed")' "the incremental render"
pass "typing in the middle of a 5,000-line document renders the preview incrementally and updates the counts ($before -> $after)"

echo "== the settings dialog rebuilds the editor and the menu"
[[ "$(command_app menu '["Dreva Markdown", "设置…"]')" == activated ]] || fail "the settings item was not activated"
page_async "for (let i = 0; i < 100 && !document.querySelector('[data-key=\"ui.theme\"]'); i++) await new Promise((r) => setTimeout(r, 50));
  const theme = document.querySelector('[data-key=\"ui.theme\"]'); theme.value = 'vue';
  document.querySelector('[data-key=\"editor.shortcuts\"]').checked = false;
  window.__DREVA_TEST_PAGE__.before = window.__DREVA_TEST_PAGE__.app.editor;
  document.querySelector('[data-action=save]').click(); return true;" >/dev/null
rebuilt=$(page_until "t.app.editor !== t.before && document.getElementById('dreva-root').classList.contains('dreva-theme-vue')" \
  "({ vue: document.getElementById('dreva-root').classList.contains('dreva-theme-vue'), text: t.editor.getMarkdown().length })")
json_check "$rebuilt" 'v.vue && v.text > 10000' "the rebuilt editor"
settings="$XDG_DATA_HOME/app.dreva.markdown/dreva-config.json"
for _ in $(seq $((E2E_TIMEOUT * 10))); do
  grep -q '"ui.theme": "vue"' "$settings" 2>/dev/null && break
  sleep 0.1
done
json_check "$(cat "$settings")" 'v["ui.theme"] === "vue" && v["editor.shortcuts"] === false' "the settings file"
# With the shortcuts off neither the editor's keymap nor the menu's accelerator makes Ctrl+B bold.
page_async "const v = window.__DREVA_TEST_PAGE__.editor.view; v.focus();
  v.dispatch({ selection: { anchor: 0 } }); return true;" >/dev/null
press ctrl+b
# A key typed after it shows when the press has been handled.
xdotool type --delay 30 'x'
json_check "$(page_until 't.editor.getMarkdown().includes("x")' 't.editor.getMarkdown().slice(0, 12)')" 'v === "x## Part 0\n\n"' "Ctrl+B with the shortcuts off"
pass "saving the settings rebuilds the editor with the new theme and the menu without the editor keys; the file holds them"
command_app snapshot "$output/app-settings.png" >/dev/null
destroy_from_page "window_destroy"

#!/usr/bin/env bash
# End-to-end journeys of the whole program in its window: a document from the command line in the
# editor, the preview and the outline; keys typed before the page's first script runs; saving with Ctrl+S; the File menu's HTML export; the
# unsaved-changes question on close; a dropped folder in the sidebar; the native menu's commands
# on the editor; the settings dialog; and the failed-start page.
#   bash tests/e2e/app.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/e2e/lib.sh
source "$here/lib.sh"
e2e_begin e2e-app "${1:-build}"
use_home app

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
      toc: [...document.querySelectorAll('.dreva-sidebar')].map((s) => s.textContent).join(''),
      panel: (() => { const box = (el) => { const r = el.getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]; };
        const bar = document.querySelector('.dreva-sidebar'), panels = bar.querySelector('.dreva-sidebar-panels');
        const panel = [...panels.children].find((p) => p.style.display !== 'none');
        return { bar: box(bar), panels: box(panels), panel: box(panel), entry: box(panel.querySelector('.dreva-toc-item')) }; })() })")
json_check "$shown" 'v.text.startsWith("# Title") && v.h1 === "Title" && v.image > 0 && v.font && v.toc.includes("Title") && v.toc.includes("Second")' "the opened document"
# The outline panel fills the sidebar below its tabs, and its entries show inside it.
json_check "$shown" 'const { bar, panels, panel: p, entry: e } = v.panel; p.join() === panels.join() && panels[3] === bar[3] && p[3] > p[1] && e[3] > e[1] && e[1] >= p[1] && e[3] <= p[3]' "the outline panel"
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

echo "== the File menu exports HTML"
exported="$work/exported/copy.html"
mkdir -p "$(dirname "$exported")"
command_app dialog-answer "$(js "$exported")" >/dev/null
[[ "$(command_app menu '["文件", "导出 HTML…"]')" == activated ]] || fail "文件 > 导出 HTML… was not activated"
for _ in $(seq $((E2E_TIMEOUT * 10))); do
  [[ -s "$exported" ]] && break
  sleep 0.1
done
[[ -s "$exported" ]] || fail "the export wrote no file at $exported"
# The save dialog proposed the file beside the document; the written file is announced.
for _ in $(seq $((E2E_TIMEOUT * 10))); do
  [[ "$(command_app dialogs)" == *'"HTML 已导出"'* ]] && break
  sleep 0.1
done
json_check "$(command_app dialogs)" "v.at(-2).kind === 'save' && v.at(-2).defaultPath === $(js "$docs/copy.html") &&
  v.at(-1).kind === 'message' && v.at(-1).message === 'HTML 已导出' && v.at(-1).title === '导出成功'" "the export's dialogs"
# The one address of the document itself stays as written; anything else relative would break.
file=$(node "$here/standalone-html.mjs" "$exported" img/dot.png)
json_check "$file" 'v.whole && v.title === "copy.md" && !v.external && v.article && v.inlineFonts > 0 && v.styleBytes > 10000' "the exported document"
json_check "$file" 'v.headings[0] === "h1 Title" && v.headings[1] === "h2 Second" && v.text.includes("Some text.") && v.math && v.text.endsWith("more")' "the exported text"
json_check "$file" 'v.unmovable.length === 0 && v.own.length === 1' "the addresses of the exported file"
command_app snapshot "$output/app-export-html.png" >/dev/null
cp "$exported" "$output/app-export.html"
pass "文件 > 导出 HTML… proposes the file beside the document, announces \"HTML 已导出\" and writes a whole HTML document with its styles and fonts inline, the rendered headings and text, and no address that breaks when it is moved"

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
watch_discard_answers
command_app close >/dev/null
# The page has its answer once the close request went through the question.
json_check "$(page_until 't.discardAnswers.length > 0' 't.discardAnswers')" 'v.length === 1 && v[0] === false' "the answer No"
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
  "[...document.querySelectorAll('[data-file-id]')].map((e) => [e.getAttribute('data-file-id'), e.querySelector('.dreva-file-title').textContent])")
json_check "$listed" "JSON.stringify(v) === JSON.stringify([['0', 'one.md'], ['1', 'sub/two.md']])" "the listed files"
page_async "document.querySelectorAll('[data-file-id]')[1].click(); return true;" >/dev/null
opened=$(page_until 't.editor.getMarkdown() === "# Two\n"' 't.editor.getMarkdown()')
json_check "$opened" 'v === "# Two\n"' "the clicked file"
pass "a dropped folder lists its Markdown files in the sidebar, and a click opens one ($listed)"
command_app close >/dev/null
expect_exit 0 "close of the second start"

echo "== a relative path on the command line"
# As from a shell: the program starts in a folder and names the file inside it, here through "..".
pushd "$docs" >/dev/null
start_app "$exe" relative -- folder/sub/../one.md
popd >/dev/null
wait_for_line "$app_err" 'page loaded'
opened=$(page_until 't.editor && t.editor.getMarkdown() === "# One\n"' \
  "({ text: t.editor.getMarkdown(), base: document.querySelector('base')?.getAttribute('href') })")
json_check "$opened" "v.text === '# One\\n' && v.base === 'dreva-file://localhost' + $(js "$docs/folder/")" "the document named relatively"
json_check "$(command_app window)" 'v.title === "one.md — Dreva Markdown"' "the title of the document named relatively"
json_check "$(command_app dialogs)" 'v.length === 0' "the messages of the start"
pass "a path relative to the folder the program started in opens that file ($opened)"
destroy_from_page "the start with a relative path"

echo "== keys typed as soon as the window is up"
# A user types once the window shows the workbench; on a large document its frame stands a while
# before the editor is in, and the keys typed there go into the editor in their order. Typed as
# the editor comes or after it, they land there all the same: none may go missing.
node -e 'process.stdout.write("Line of a large document.\n\n".repeat(40000))' >"$docs/large.md"
start_app "$exe" early -- "$docs/large.md"
early_window=$(xdotool search --sync --name 'Dreva Markdown$' | head -n1)
xdotool windowfocus --sync "$early_window"
# The page can still be loading: an evaluation then fails, and is asked again.
for _ in $(seq $((E2E_TIMEOUT * 10))); do
  [[ "$( (command_app eval "!!document.querySelector('.dreva-statusbar')") 2>/dev/null)" == true ]] && break
  sleep 0.1
done
xdotool type --delay 30 'typed at once'
xdotool key Return
wait_for_line "$app_err" 'page loaded'
typed=$(page_until 't.editor && t.editor.getMarkdown().startsWith("typed at once\nLine")' 't.editor.getMarkdown().slice(0, 40)')
json_check "$typed" 'v.startsWith("typed at once\nLine of a large document.")' "the keys typed at once"
pass "keys typed as soon as the window is up go into the document in their order ($typed)"
destroy_from_page "the start typed into at once"

echo "== keys typed while the window is still blank"
# Until the page's first script runs nothing in the web view takes a key: the window holds the
# keys and hands them over, in their order, once the page listens. The first script is held back
# here, so that the keys are surely typed into the blank window.
start_app "$exe" blank DREVA_TEST_LATE_SCRIPT=1 -- "$docs/note.md"
wait_for_line "$app_out" '^dreva-test: script-held ok'
blank_window=$(xdotool search --sync --name 'Dreva Markdown$' | head -n1)
xdotool windowfocus --sync "$blank_window"
xdotool type --delay 30 'Hi thx'
xdotool key BackSpace
xdotool type --delay 30 'ere'
xdotool key Return
# The page may start once the window holds every key (BackSpace and Return as their controls).
held_all='v === "Hi thx\bere\r"'
for _ in $(seq $((E2E_TIMEOUT * 10))); do
  (json_check "$(command_app held-keys)" "$held_all" "") 2>/dev/null && break
  sleep 0.1
done
json_check "$(command_app held-keys)" "$held_all" "the keys held for the blank window"
command_app release-script >/dev/null
wait_for_line "$app_err" 'page loaded'
typed=$(page_until 't.editor && t.editor.getMarkdown().startsWith("Hi there\n#")' 't.editor.getMarkdown().slice(0, 22)')
json_check "$typed" 'v === "Hi there\n# Title\n\nSome"' "the keys typed into the blank window"
json_check "$(command_app held-keys)" 'v === ""' "the keys held once the page listens"
pass "keys typed into the window before the page's first script ran go into the document as typed ($typed)"
destroy_from_page "the start typed into while blank"

echo "== a dropped folder with a subfolder that cannot be read"
mkdir -p "$docs/partly/open" "$docs/partly/shut"
printf '# Top\n' >"$docs/partly/top.md"
printf '# Open\n' >"$docs/partly/open/a.md"
printf '# Shut\n' >"$docs/partly/shut/hidden.md"
chmod 000 "$docs/partly/shut"
if [[ "$(id -u)" == 0 ]]; then
  # Root reads a folder of mode 000 by two capabilities; without them the program meets the mode
  # as any other user does.
  start_app setpriv partly -- --bounding-set -dac_override,-dac_read_search \
    --inh-caps -dac_override,-dac_read_search "$exe"
else
  start_app "$exe" partly
fi
wait_for_line "$app_err" 'page loaded'
command_app drop "{\"paths\":[$(js "$docs/partly")],\"position\":{\"x\":20,\"y\":20}}" >/dev/null
listed=$(page_until "document.querySelector('.dreva-sidebar-unreadable, .dreva-sidebar-error')" \
  "({ files: [...document.querySelectorAll('[data-file-id] .dreva-file-title')].map((e) => e.textContent),
      unreadable: document.querySelector('.dreva-sidebar-unreadable')?.textContent,
      failed: document.querySelector('.dreva-sidebar-error')?.textContent })")
chmod 700 "$docs/partly/shut"
json_check "$listed" "JSON.stringify(v) === JSON.stringify({ files: ['open/a.md', 'top.md'], unreadable: '无法读取的文件夹：shut' })" \
  "the sidebar of a folder with an unreadable subfolder"
command_app snapshot "$output/app-unreadable-folder.png" >/dev/null
pass "a subfolder that cannot be read is named in the sidebar and the rest is listed ($listed)"
command_app close >/dev/null
expect_exit 0 "close of the start with an unreadable subfolder"

echo "== typing in the middle of a 5,000-line document"
# In a session with its own keyring: the settings dialog below stores the AI key there.
start_app_with_keyring third "$exe" "$docs/big.md"
wait_for_line "$app_err" 'page loaded'
window_id=$(xdotool search --sync --name 'Dreva Markdown$' | head -n1)
xdotool windowfocus --sync "$window_id"
before=$(page_until "document.querySelectorAll('.dreva-render h2').length === 100 && /[1-9]/.test(document.querySelector('.dreva-statusbar-wrap')?.textContent ?? '')" \
  "document.querySelector('.dreva-statusbar-wrap').textContent")
page_async "const t = window.__DREVA_TEST_PAGE__, v = t.editor.view;
  t.renders = []; t.bus.on('preview:rendered', (e) => t.renders.push(e.partial));
  v.focus(); v.dispatch({ selection: { anchor: v.state.doc.line(5001).to }, scrollIntoView: true }); return true;" >/dev/null
xdotool type --delay 30 ' typed'
after=$(page_until "t.editor.view.state.doc.line(5001).text.endsWith(' typed') && t.renders.length > 0 && document.querySelector('.dreva-statusbar-wrap').textContent !== $before" \
  "({ renders: t.renders, status: document.querySelector('.dreva-statusbar-wrap').textContent,
      line: t.editor.view.state.doc.line(5001).text })")
json_check "$after" "v.renders.length > 0 && v.renders.every((p) => p === true) && v.line.endsWith(' typed') && v.status !== $before" "the incremental render and the counts"
pass "typing in the middle of a 5,000-line document renders the preview incrementally and updates the counts ($before -> $after)"

echo "== the settings dialog rebuilds the editor and the menu"
[[ "$(command_app menu '["Dreva Markdown", "设置…"]')" == activated ]] || fail "the settings item was not activated"
opened=$(page_async "for (let i = 0; i < 100 && !document.querySelector('[data-key=\"ui.theme\"]'); i++) await new Promise((r) => setTimeout(r, 50));
  const theme = document.querySelector('[data-key=\"ui.theme\"]'); theme.value = 'vue';
  document.querySelector('[data-key=\"editor.shortcuts\"]').checked = false;
  document.querySelector('[data-section=ai]').click();
  const key = document.querySelector('[data-key=\"ai.apiKey\"]'); key.focus();
  return { shown: !document.querySelector('[data-page=ai]').hidden, focused: document.activeElement === key, type: key.type };")
json_check "$opened" 'v.shown && v.focused && v.type === "password"' "the AI page of the settings dialog with its key field focused"
# The key is typed into the dialog's field as a user types it.
ai_key='sk-e2e-typed-in-the-settings'
xdotool type --delay 20 "$ai_key"
page_async "const t = window.__DREVA_TEST_PAGE__;
  for (let i = 0; i < $((E2E_TIMEOUT * 20)) && document.querySelector('[data-key=\"ai.apiKey\"]').value.length < ${#ai_key}; i++)
    await new Promise((r) => setTimeout(r, 50));
  t.before = t.app.editor;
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
for _ in $(seq $((E2E_TIMEOUT * 10))); do
  [[ -n "$(keyring_lookup third)" ]] && break
  sleep 0.1
done
[[ "$(keyring_lookup third)" == "$ai_key" ]] || fail "the keyring does not hold the key typed in the settings dialog"
! grep -rqF -- "$ai_key" "$HOME" "$app_out" "$app_err" ||
  fail "the typed key is in the clear in a file or in the program's output: $(grep -rlF -- "$ai_key" "$HOME" "$app_out" "$app_err")"
# With the shortcuts off neither the editor's keymap nor the menu's accelerator makes Ctrl+B bold.
page_async "const v = window.__DREVA_TEST_PAGE__.editor.view; v.focus();
  v.dispatch({ selection: { anchor: 0 } }); return true;" >/dev/null
press ctrl+b
# A key typed after it shows when the press has been handled.
xdotool type --delay 30 'x'
json_check "$(page_until 't.editor.getMarkdown().includes("x")' 't.editor.getMarkdown().slice(0, 12)')" 'v === "x## Part 0\n\n"' "Ctrl+B with the shortcuts off"
pass "saving the settings rebuilds the editor with the new theme and the menu without the editor keys; the file holds them, the keyring the typed AI key, and nothing else holds that key in the clear"
command_app snapshot "$output/app-settings.png" >/dev/null
destroy_from_page "window_destroy"

# The failed-start page: only the message, as text, in the Part's block; nothing of the editor.
failed_page() {
  page_async "const body = document.body, pre = body.firstElementChild;
    return { children: [...body.children].map((e) => e.tagName), style: pre?.getAttribute('style'),
      text: pre?.textContent, inner: pre?.children.length, bodyText: body.textContent,
      editor: document.querySelectorAll('#dreva-root, .dreva, .cm-editor, .dreva-dialog-host').length,
      injected: document.querySelectorAll('#markup').length };"
}
failed_ok='v.children.length === 1 && v.children[0] === "PRE" && v.style === "padding:24px;white-space:pre-wrap;color:#b91c1c" && v.inner === 0 && v.bodyText === v.text && v.editor === 0 && v.injected === 0'

echo "== a page without its root element"
start_app "$exe" broken DREVA_TEST_BROKEN_PAGE=1
wait_for_line "$app_err" 'failed to start'
shown=$(failed_page)
json_check "$shown" "$failed_ok && v.text === '启动失败: Missing #dreva-root'" "the page of the failed start"
command_app snapshot "$output/app-broken-page.png" >/dev/null
pass "an entry page without its root element shows only the failure text ($shown)"
destroy_from_page "the broken page"

echo "== a settings file that does not parse, in a folder whose name is markup"
# The start goes on with the defaults; the notice names the path, which must stay text.
markup_data="$work/home-markup/<img id=\"markup\" src=\"x\">"
mkdir -p "$markup_data/app.dreva.markdown"
printf '{ "ui.theme": ' >"$markup_data/app.dreva.markdown/dreva-config.json"
cp "$markup_data/app.dreva.markdown/dreva-config.json" "$work/broken-settings.json"
start_app "$exe" markup XDG_DATA_HOME="$markup_data" -- "$docs/folder/one.md"
wait_for_line "$app_err" 'page loaded'
opened=$(page_until 't.editor && t.editor.getMarkdown() === "# One\n"' "({ injected: document.querySelectorAll('#markup').length })")
json_check "$opened" 'v.injected === 0' "the page after the failed settings load"
for _ in $(seq $((E2E_TIMEOUT * 10))); do
  [[ "$(command_app dialogs)" == *'.bad-'* ]] && break
  sleep 0.1
done
json_check "$(command_app dialogs)" "v.some((d) => d.message.startsWith('设置文件无法读取（settings file ' + $(js "$markup_data/app.dreva.markdown/dreva-config.json") + ' is not valid JSON') && d.message.includes('.bad-'))" \
  "the notice of the failed settings load"
aside=$(find "$markup_data/app.dreva.markdown" -name 'dreva-config.json.bad-*')
cmp -s "$work/broken-settings.json" "$aside" || fail "the broken settings file was not kept as it was"
command_app snapshot "$output/app-failed-settings.png" >/dev/null
pass "a settings file that does not parse is kept aside, the document opens with the defaults, and the notice names the path as text"
destroy_from_page "the failed settings load"

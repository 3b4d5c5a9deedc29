#!/usr/bin/env bash
# End-to-end run of the preview in the real window, driven through the X server as a user drives
# it: a chart brought back from the edit-only layout, the panes kept in step after the divider is
# dragged and while the preview is wheel-scrolled, and an outline click that puts its heading at
# the top of the preview.
#   bash tests/e2e/preview.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/e2e/lib.sh
source "$here/lib.sh"
e2e_begin e2e-preview "${1:-build}"
use_home preview

SHELL_PARTS="const t = window.__DREVA_TEST_PAGE__, shell = t.app.editor, pv = shell.frame.previewEl,
  ed = shell.editor.getView().scrollDOM;"
# page_until's expressions are over the parts above.
# shellcheck disable=SC2034 # read by page_until in lib.sh
page_parts=$SHELL_PARTS
# Waits until neither pane's scroll top moves for ten frames in a row; answers both tops, the
# preview's block at its top and the block the editor's top line maps to.
STEADY="let last = '', same = 0;
  const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
  for (let i = 0; i < $((E2E_TIMEOUT * 60)) && same < 10; i++) {
    await frame();
    const now = ed.scrollTop + ',' + pv.scrollTop;
    same = now === last ? same + 1 : 0;
    last = now;
  }
  if (same < 10) throw new Error('the panes never came to rest: ' + last);
  const view = shell.editor.getView(), sync = shell.scrollSync;
  const line = view.state.doc.lineAt(view.lineBlockAtHeight(ed.scrollTop + 1).from).number - 1;
  return { editor: ed.scrollTop, preview: pv.scrollTop, mapped: sync.getPreviewScrollTopForLine(line),
    previewLine: sync.getLineForPreviewScroll(), editorLine: line,
    bottom: pv.scrollHeight - pv.clientHeight };"
steady() { page_async "$SHELL_PARTS $STEADY"; }

start_app "$exe" preview
wait_for_line "$app_err" 'page loaded'
window_id=$(xdotool search --sync --name 'Dreva Markdown$' | head -n1)
xdotool windowfocus --sync "$window_id"

# Where the page's client coordinates lie in the window: the pointer is moved to a point of the
# window and the page reports where it saw it.
page_async "window.__seen = null; document.addEventListener('mousemove', (e) => (window.__seen = [e.clientX, e.clientY]));
  return true;" >/dev/null
xdotool mousemove --window "$window_id" 400 400
seen=$(page_async "for (let i = 0; i < $((E2E_TIMEOUT * 20)) && !window.__seen; i++) await new Promise((r) => setTimeout(r, 50));
  return window.__seen;")
dx=$((400 - $(node -e 'console.log(JSON.parse(process.argv[1])[0])' "$seen")))
dy=$((400 - $(node -e 'console.log(JSON.parse(process.argv[1])[1])' "$seen")))
# Moves the pointer to the centre of the page element SELECTOR (or to X,Y of the page).
point_at() {
  local at
  at=$(page_async "const r = document.querySelector('$1').getBoundingClientRect();
    return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];")
  read -r x y < <(node -e 'const v = JSON.parse(process.argv[1]); console.log(v[0], v[1])' "$at")
  xdotool mousemove --window "$window_id" $((x + dx)) $((y + dy))
}

echo "== a chart after the edit-only layout"
page_async "$SHELL_PARTS
  shell.setMarkdown('# Chart\n\n\`\`\`echarts\n{\"xAxis\": {\"type\": \"category\", \"data\": [\"a\", \"b\"]}, \"yAxis\": {\"type\": \"value\"}, \"series\": [{\"type\": \"bar\", \"data\": [1, 2]}]}\n\`\`\`\n\ntext\n');
  return true;" >/dev/null
# The painted pixels of the chart's canvas and its width, read through a copy of it.
PAINTED="(() => { const c = document.querySelector('.dreva-preview .dreva-echarts__canvas canvas');
  if (!c || c.width === 0 || c.getBoundingClientRect().width === 0) return 0;
  const copy = document.createElement('canvas'); copy.width = c.width; copy.height = c.height;
  const ctx = copy.getContext('2d'); ctx.drawImage(c, 0, 0);
  const d = ctx.getImageData(0, 0, copy.width, copy.height).data; let n = 0;
  for (let i = 3; i < d.length; i += 4) if (d[i] !== 0) n++;
  return n; })()"
json_check "$(page_until "$PAINTED > 0" "$PAINTED")" 'v > 0' "the chart drawn at first"
point_at '.dreva-statusbar-btn[title="纯编辑模式"]'
xdotool click 1
json_check "$(page_until 'pv.offsetParent === null || pv.getBoundingClientRect().width === 0')" 'v === true' "the preview hidden"
# An edit while the preview is hidden renders the chart's block into a pane without a size.
page_async "$SHELL_PARTS shell.editor.getView().focus(); return true;" >/dev/null
xdotool key --clearmodifiers ctrl+End
xdotool type --delay 40 'more'
json_check "$(page_until 'shell.getMarkdown().endsWith("more")')" 'v === true' "the edit in the edit-only layout"
point_at '.dreva-statusbar-btn[title="双栏模式"]'
xdotool click 1
painted=$(page_until "$PAINTED > 0" "{ painted: $PAINTED, width: document.querySelector('.dreva-preview .dreva-echarts__canvas canvas').getBoundingClientRect().width, pane: document.querySelector('.dreva-preview .dreva-render').clientWidth }")
json_check "$painted" 'v.painted > 0 && v.width > v.pane * 0.8' "the chart after the split layout is back"
pass "a chart shown again after the edit-only layout is drawn at its size ($painted)"

echo "== a long document: divider, wheel, outline"
page_async "$SHELL_PARTS
  const sections = Array.from({ length: 300 }, (_, i) => '## Section ' + i + '\n\n' +
    Array.from({ length: 4 }, (_, k) => 'Line ' + k + ' of section ' + i + ', long enough to wrap once the preview gets narrow.').join('\n'));
  shell.setMarkdown(sections.join('\n\n') + '\n');
  return true;" >/dev/null
page_until 'pv.scrollHeight > 20000' >/dev/null
# The editor scrolled by the wheel to the middle of the document.
point_at '.dreva-editor .cm-scroller'
xdotool click --repeat 60 --delay 20 5
first=$(steady)
json_check "$first" 'v.editor > 2000 && Math.abs(v.preview - v.mapped) <= 2' "the panes after the editor's wheel"
# The divider dragged far to the right: the preview narrows and its text wraps onto more lines.
point_at '.dreva-divider'
xdotool mousedown 1
for step in 1 2 3 4 5 6; do xdotool mousemove_relative -- $((step * 40)) 0; done
xdotool mouseup 1
dragged=$(steady)
json_check "$dragged" 'Math.abs(v.preview - v.mapped) <= 2 || v.preview >= v.bottom - 1' "the panes after the divider drag"
pass "after the divider drag the preview shows the block at the editor's top ($first, $dragged)"

# The preview wheel-scrolled: it never runs back, and the editor ends on the preview's block.
point_at '.dreva-preview'
tops=()
for _ in 1 2 3 4 5 6 7 8; do
  xdotool click --repeat 5 --delay 30 5
  tops+=("$(node -e 'console.log(JSON.parse(process.argv[1]).preview)' "$(steady)")")
done
node -e 'const t = process.argv.slice(1).map(Number); if (t.some((v, i) => i > 0 && v < t[i - 1]) || t.at(-1) <= t[0]) process.exit(1);' \
  "${tops[@]}" || fail "the preview's scroll tops under the wheel ran back: ${tops[*]}"
wheeled=$(steady)
json_check "$wheeled" 'v.editorLine === v.previewLine' "the editor after the preview's wheel"
pass "the wheel scrolls the preview forward only (${tops[*]}); the editor shows the same block ($wheeled)"

# An outline entry of the middle clicked in the sidebar's outline tab.
# The outline tab, where the sidebar has tabs (a folder is open).
if [[ "$(command_app eval "!!document.querySelector('.dreva-sidebar-tab')")" == true ]]; then
  point_at '.dreva-sidebar-tab:nth-child(2)'
  xdotool click 1
fi
page_until 'document.querySelectorAll(".dreva-toc-item").length === 300' >/dev/null
page_async "const item = document.querySelectorAll('.dreva-toc-item')[150]; item.scrollIntoView({ block: 'center' });
  item.setAttribute('data-e2e', 'target'); return item.textContent;" >/dev/null
point_at '.dreva-toc-item[data-e2e="target"]'
xdotool click 1
clicked=$(page_async "$SHELL_PARTS
  const h = [...pv.querySelectorAll('h2')].find((el) => el.textContent.trim() === 'Section 150');
  for (let i = 0; i < $((E2E_TIMEOUT * 20)) && Math.abs(pv.scrollTop - h.offsetTop) > 1; i++) await new Promise((r) => setTimeout(r, 50));
  $STEADY")
outline=$(page_async "$SHELL_PARTS const h = [...pv.querySelectorAll('h2')].find((el) => el.textContent.trim() === 'Section 150');
  return { gap: h.offsetTop - pv.scrollTop, line: shell.scrollSync.getLineForPreviewScroll() };")
json_check "$outline" 'Math.abs(v.gap) <= 1' "the heading after the outline click"
pass "an outline click leaves its heading at the top of the preview ($outline, $clicked)"

echo "== the preview read with the keyboard alone"
# Escape gives Tab back to the page; the next tab stop after the editor is the preview, whose keys
# then scroll it, and the editor follows. The preview is narrow since the divider drag, so the
# far blocks it lays out on the way are taller than it guessed.
page_async "$SHELL_PARTS shell.editor.getView().focus(); return true;" >/dev/null
xdotool key --clearmodifiers Escape Tab
page_until 'document.activeElement === pv' >/dev/null
# Its ring lies inside it: the row clips what lies outside.
json_check "$(page_async "$SHELL_PARTS const s = getComputedStyle(pv);
  return [pv.matches(':focus-visible'), s.outlineStyle, s.outlineOffset];")" \
  'v[0] && v[1] === "solid" && v[2] === "-2px"' "the preview's focus ring"
xdotool key --clearmodifiers Home
page_until 'pv.scrollTop === 0' >/dev/null
xdotool key --clearmodifiers Page_Down
paged=$(page_until 'pv.scrollTop > 0' 'pv.scrollTop')
json_check "$(steady)" "v.preview === $paged && v.editorLine === v.previewLine" "the panes after Page Down in the preview"
xdotool key --clearmodifiers End
ended=$(page_until 'pv.scrollTop > 0 && pv.scrollTop >= pv.scrollHeight - pv.clientHeight - 1' '[pv.scrollTop, pv.scrollHeight]')
json_check "$(steady)" 'v.preview >= v.bottom - 1' "the preview after End"
pass "Escape and Tab take the keys from the editor to the preview, whose Home, Page Down and End scroll it ($paged, $ended)"

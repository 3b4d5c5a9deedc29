#!/usr/bin/env bash
# End-to-end run of the exports through the real program: the preview written as a standalone
# HTML file to the path a scripted save dialog answers, printed to PDF through the test build's
# print-to-file switch, and copied for the WeChat editor from a native menu action, read back
# from the X clipboard in both formats.
#   bash tests/e2e/export.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/e2e/lib.sh
source "$here/lib.sh"
e2e_begin e2e-export "${1:-build}"
use_home export

pdf="$work/printed.pdf"
start_app "$exe" export DREVA_TEST_PRINT_TO="$pdf"
wait_for_line "$app_err" 'page loaded'

# A preview as the editor shell lays it out, in dark mode, with a code block, a task item with
# a run of blanks, blanks at the edges of a link, and a local and a web image, in place of the
# editor shell's own (its document is empty).
page_async "const root = document.getElementById('dreva-root');
  root.querySelector(':scope > .dreva')?.remove();
  root.className = 'dreva-theme-default dreva-dark';
  const preview = root.appendChild(document.createElement('div'));
  preview.className = 'dreva-preview';
  const render = preview.appendChild(document.createElement('div'));
  render.className = 'dreva-render';
  const add = (parent, tag, text, attrs = {}) => {
    const el = parent.appendChild(document.createElement(tag));
    if (text) el.textContent = text;
    for (const [k, v] of Object.entries(attrs)) el.setAttribute(k, v);
    return el;
  };
  add(render, 'h1', 'Export check', { id: 'top', class: 'dreva-heading' });
  add(render, 'p', 'Second paragraph with a link', { 'data-dreva-line': '3' });
  const code = add(add(render, 'pre', ''), 'code', '', { 'data-dreva-code': '' });
  add(code, 'span', 'if (a)', { class: 'dreva-code-block__line' });
  add(code, 'span', '  go();', { class: 'dreva-code-block__line' });
  const task = add(add(render, 'ul', '', { class: 'task-list' }), 'li', '', { class: 'task-item done' });
  add(task, 'span', '', { class: 'marker' });
  task.append(' done  twice');
  const linked = add(render, 'p', 'Before ');
  add(linked, 'a', 'a link', { href: 'https://example.com/' });
  linked.append(' after it');
  add(add(render, 'p', ''), 'img', '', { src: 'assets/local.png', alt: 'local' });
  add(render, 'img', '', { src: 'https://img.example/web.png', alt: 'web' });
  return 'built';" >/dev/null

echo "== HTML export to the path the save dialog answers"
html="$work/out dir/notes.html"
mkdir -p "$work/out dir"
command_app dialog-answer "$(node -e 'console.log(JSON.stringify(process.argv[1]))' "$html")" >/dev/null
written=$(page_async "return await window.__DREVA_TEST_PAGE__.exportHtml('/docs/notes.md', 640);")
[[ "$written" == true ]] || fail "exportHtml answered $written"
grep -Fq '<title>notes.md</title>' "$html" || fail "the exported title"
grep -Fq 'max-width: 640px' "$html" || fail "the article's width"
grep -Fq '<article id="dreva-export" class="dreva-theme-default">' "$html" || fail "the article in the light palette"
grep -Fq 'Export check' "$html" || fail "the preview's text"
! grep -Fq 'url("dreva:' "$html" || fail "an app-scheme address is left in the exported CSS"
pass "the HTML file holds the light article at 640 px, the page's CSS without app-scheme addresses"

echo "== print to PDF"
title=$(page_async "await window.__DREVA_TEST_PAGE__.exportPdf(null, 800); return document.title;")
[[ "$title" == '"export"' ]] || fail "the page title while printing is $title"
# The clean-up runs at the after-print event of the page's own print.
restored=$(page_async "for (let i = 0; i < $((E2E_TIMEOUT * 20)); i++) {
    if (!document.getElementById('dreva-export') && !document.getElementById('dreva-print-isolation')) break;
    await new Promise((r) => setTimeout(r, 50));
  }
  return [document.title, document.querySelectorAll('#dreva-export, #dreva-print-isolation').length];")
json_check "$restored" 'v[0] === "Dreva Markdown" && v[1] === 0' "the page after printing"
for _ in $(seq $((E2E_TIMEOUT * 10))); do [[ -s "$pdf" ]] && pdftotext "$pdf" - >/dev/null 2>&1 && break; sleep 0.1; done
text=$(pdftotext "$pdf" -)
printed_at=$(stat -c %Y "$pdf")
[[ "$text" == *"Export check"* && "$text" == *"Second paragraph"* ]] || fail "the PDF's text: $text"
json_check "$(command_app window)" 'v.title === "Untitled.md — Dreva Markdown"' "the window title"
pass "the PDF holds the document's text; after printing the page is restored and the window kept its title"

echo "== copy for the WeChat editor from a menu action"
page_async "const t = window.__DREVA_TEST_PAGE__;
  t.wechat = new t.Channel(() => {
    t.copied = t.copyToWechat().then((r) => r, (e) => ({ error: String(e) }));
  });
  const rid = await t.invoke('menu_new', { kind: 'Menu', options: { items: [
    { text: '文件', items: [{ text: '复制到公众号', action: t.wechat }] }] } });
  await t.invoke('menu_set_as_app_menu', { rid });
  return 'built';" >/dev/null
[[ "$(command_app menu '["文件", "复制到公众号"]')" == activated ]] || fail "the menu item was not activated"
copied=$(page_async "const t = window.__DREVA_TEST_PAGE__;
  for (let i = 0; i < $((E2E_TIMEOUT * 20)) && !t.copied; i++) await new Promise((r) => setTimeout(r, 50));
  return await t.copied;")
json_check "$copied" 'v.localImageCount === 1' "the copy's answer"
targets=$(xclip -selection clipboard -o -t TARGETS)
[[ "$targets" == *text/html* ]] || fail "the clipboard offers $targets"
clip_html=$(xclip -selection clipboard -o -t text/html)
clip_text=$(xclip -selection clipboard -o -t UTF8_STRING)
# WebKit writes script HTML to the clipboard re-serialised, with its own defaults added to the
# outer element's style; the section, its declarations and the kept attributes come through.
[[ "$clip_html" == '<section style="'* && "$clip_html" == *'max-width: 100%; margin: 0px auto;'* ]] ||
  fail "the HTML on the clipboard: ${clip_html:0:300}"
nbsp=$'\u00a0'
[[ "$clip_html" == *"if${nbsp}(a)"$'\n'"${nbsp}${nbsp}go();"* ]] || fail "the code lines on the clipboard: $clip_html"
# A run of blanks would come back as WebKit's "Apple-converted-space" spans.
[[ "$clip_html" != *class=* && "$clip_html" != *data-dreva* && "$clip_html" == *'src="assets/local.png"'* ]] ||
  fail "the HTML on the clipboard keeps other attributes: ${clip_html:0:400}"
[[ "$clip_html" == *$'\u2611'' done twice'* ]] || fail "the task marker on the clipboard: $clip_html"
[[ "$clip_text" == *"Export check"* && "$clip_text" == *"Second paragraph"* ]] || fail "the text on the clipboard: $clip_text"
pass "the menu action put the section and its text on the X clipboard; one local image counted"

echo "== links of the preview"
# Without the page's link handling an empty href loads the page's own address again, which the
# host refuses (and a reload would lose the text); with it no click leaves the page.
clicked=$(page_async "const root = document.getElementById('dreva-root');
  window.__kept = 'kept';
  const render = root.querySelector('.dreva-preview .dreva-render');
  for (const href of ['', '#top', 'docs/a.md', 'javascript:void 0', 'HTTPS://example.com/x']) {
    const link = render.appendChild(document.createElement('a'));
    link.setAttribute('href', href);
    link.textContent = 'link';
    link.click();
  }
  return [location.href, window.__kept];")
json_check "$clicked" 'v[0] === "dreva://app/index.html" && v[1] === "kept"' "the page after the link clicks"
# The last click's open arrives after the host has decided on any load the earlier clicks asked for.
wait_for_line "$app_out" 'external-open ok HTTPS://example.com/x'
! grep -q 'refused a main-frame load' "$app_err" || fail "a link click tried to load another page"
pass "link clicks in the preview never load a page; a web link opens outside"

destroy_from_page "the export run"

echo "== the print dialog cancelled"
# Without the print-to-file switch the web view's own print dialog comes up; Escape there prints
# nothing, and the page must not keep its print layout (the article and the isolation style).
start_app "$exe" print-dialog
wait_for_line "$app_err" 'page loaded'
# Not awaited: the page stays blocked in its print while the dialog is up.
page_async "const t = window.__DREVA_TEST_PAGE__;
  t.printed = t.exportPdf(null, 800).then(() => 'answered', (e) => String(e));
  return 'asked';" >/dev/null
print_dialog=$(timeout "$E2E_TIMEOUT" xdotool search --sync --onlyvisible --name '^Print$' | head -n1) ||
  fail "no print dialog was shown"
xdotool windowfocus --sync "$print_dialog"
xdotool key --clearmodifiers Escape
cancelled=$(page_async "const t = window.__DREVA_TEST_PAGE__;
  for (let i = 0; i < $((E2E_TIMEOUT * 20)); i++) {
    if (!document.querySelector('#dreva-export, #dreva-print-isolation')) break;
    await new Promise((r) => setTimeout(r, 50));
  }
  return [document.title, document.querySelectorAll('#dreva-export, #dreva-print-isolation').length, await t.printed];")
json_check "$cancelled" 'v[0] === "Dreva Markdown" && v[1] === 0 && v[2] === "answered"' "the page after the cancelled print"
[[ ! -e "$pdf" || "$(stat -c %Y "$pdf")" == "$printed_at" ]] || fail "the cancelled print wrote $pdf"
pass "Escape in the print dialog prints nothing and gives the page its own layout and title back"
destroy_from_page "the run with the print dialog"

#!/usr/bin/env bash
# End-to-end run of the workbench parts in the real web view: a dialog form stopped by the
# engine's own validation, its help link reaching the host's external open, a dialog holding the
# keyboard pressed through X, and the divider's share and the sidebar's width surviving a restart
# of the program.
#   bash tests/e2e/workbench.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/e2e/lib.sh
source "$here/lib.sh"
e2e_begin e2e-workbench "${1:-build}"
use_home workbench

# The editor shell's own divider and sidebar resizer, on the page's own storage.
PARTS="const t = window.__DREVA_TEST_PAGE__, shell = t.app.editor;
  t.row = shell.frame.bodyEl; t.divider = shell.frame.divider; t.resizer = shell.frame.sidebarResizer;"
VALUES="return { split: t.divider.getSplit(), width: t.resizer.getWidth(),
  sidebar: t.row.querySelector('.dreva-sidebar').getBoundingClientRect().width };"
# A press on HANDLE, one move to X and a release, as pointer events of the document.
drag() {
  printf '%s' "{ const h = t.row.querySelector('$1'), o = { bubbles: true, pointerId: 1, button: 0 };
    h.dispatchEvent(new PointerEvent('pointerdown', { ...o, clientX: 1 }));
    document.dispatchEvent(new PointerEvent('pointermove', { ...o, clientX: $2 }));
    document.dispatchEvent(new PointerEvent('pointerup', { ...o, clientX: $2 })); }"
}

start_app "$exe" first
wait_for_line "$app_err" 'page loaded'

echo "== a dialog form in the real web view"
# The engine's own check (required, url) runs before the form's validate, which counts its calls.
answer=$(page_async "const t = window.__DREVA_TEST_PAGE__, w = t.workbench;
  class LinkForm extends w.DialogForm {
    validated = 0;
    link() { return { text: 'help', href: 'https://example.com/help' }; }
    fields() { return [{ name: 'text', label: 'text', required: true }, { name: 'url', label: 'url', type: 'url' }]; }
    validate() { this.validated++; return null; }
    toResult(values) { return { ...values }; } }
  const form = new LinkForm();
  /* A bus of its own: the shell's dialog host answers the program's own dialogs on the shell's. */
  t.ownBus = new w.EventBus();
  t.dialogs = new w.DialogHost(document.body, t.ownBus, new Map([['link', form.render.bind(form)]]));
  const steps = [];
  let answer;
  const pending = w.requestDialog(t.ownBus, 'link').then((data) => (answer = data));
  const f = document.querySelector('.dreva-dialog-form'), submit = f.querySelector('button[type=submit]');
  submit.click();
  steps.push({ validated: form.validated, valid: f.checkValidity() });
  f.querySelector('[name=text]').value = 'a';
  f.querySelector('[name=url]').value = 'not a url';
  submit.click();
  steps.push({ validated: form.validated, valid: f.checkValidity() });
  await new Promise((r) => setTimeout(r, 0));
  const before = answer;
  f.querySelector('[name=url]').value = 'https://a.example/x';
  submit.click();
  await pending;
  return { steps, before: before === undefined ? 'pending' : before, answer, hidden: t.dialogs.element.hidden };")
json_check "$answer" 'v.steps.every((s) => s.validated === 0 && !s.valid) && v.before === "pending" &&
  v.answer.text === "a" && v.answer.url === "https://a.example/x" && v.hidden' "form validation"
pass "an empty required field and a bad url block the submit in WebKitGTK; valid values submit ($answer)"
page_async "const t = window.__DREVA_TEST_PAGE__;
  t.workbench.requestDialog(t.ownBus, 'link');
  document.querySelector('.dreva-dialog-link').click();
  return 'clicked';" >/dev/null
wait_for_line "$app_out" '^dreva-test: external-open ok https://example\.com/help$'
page_async "window.__DREVA_TEST_PAGE__.dialogs.destroy(); return 'closed';" >/dev/null
pass "the dialog's help link opens through the host's external open"

echo "== a dialog and the keyboard"
# Keys pressed through the X server: typing while the link dialog is open goes into its fields,
# never into the document behind it, Tab stays inside the dialog, and once it has closed the keys
# reach the document again.
window_id=$(xdotool search --sync --name 'Dreva Markdown$' | head -n1)
xdotool windowfocus --sync "$window_id"
# Waits until EXPRESSION holds (over t and the focused element a); answers where the focus is.
focus_until() {
  page_until "(() => { const a = document.activeElement; return $1; })()" "(() => { const f = document.activeElement;
    return { doc: t.editor.getMarkdown(), name: f.getAttribute('name') ?? f.dataset.key ?? f.getAttribute('type') ?? f.localName,
      open: !document.querySelector('.dreva > .dreva-dialog-host').hidden,
      text: document.querySelector('.dreva-dialog-form [name=text]')?.value ?? null }; })()"
}
page_async "const v = window.__DREVA_TEST_PAGE__.editor.view;
  v.dispatch({ changes: { from: 0, to: v.state.doc.length, insert: '' } }); v.focus(); return true;" >/dev/null
xdotool type --delay 40 'ab'
focus_until 't.editor.getMarkdown() === "ab"' >/dev/null
xdotool key --clearmodifiers ctrl+k
json_check "$(focus_until 'a.getAttribute("name") === "text"')" 'v.open && v.name === "text"' "the focus when the dialog opens"
xdotool type --delay 40 'zz'
typed=$(focus_until 'a.value === "zz"')
json_check "$typed" 'v.doc === "ab" && v.text === "zz"' "typing in the dialog"
xdotool key --clearmodifiers Tab
json_check "$(focus_until 'a.getAttribute("name") === "url"')" 'v.name === "url"' "Tab to the next field"
xdotool key --clearmodifiers shift+Tab shift+Tab
json_check "$(focus_until 'a.getAttribute("type") === "submit"')" 'v.name === "submit" && v.open' "Shift+Tab past the first field"
xdotool key --clearmodifiers Tab
json_check "$(focus_until 'a.getAttribute("name") === "text"')" 'v.name === "text" && v.doc === "ab"' "Tab past the last control"
xdotool key --clearmodifiers Escape
closed=$(focus_until 'document.querySelector(".dreva > .dreva-dialog-host").hidden')
json_check "$closed" '!v.open && v.doc === "ab"' "the document after Escape"
pass "the link dialog takes the keyboard: 'zz' went into its field, Tab wraps inside it, the text stayed 'ab' ($typed)"
# Closed, the dialog gives the keyboard back: typing goes on where the caret was, after Escape
# and after a link inserted with Enter alone.
xdotool type --delay 40 'cd'
json_check "$(focus_until 't.editor.getMarkdown() === "abcd"')" 'v.doc === "abcd"' "typing after Escape"
xdotool key --clearmodifiers ctrl+k
focus_until 'a.getAttribute("name") === "text"' >/dev/null
xdotool type --delay 40 'T'
xdotool key --clearmodifiers Tab
xdotool type --delay 40 'https://e.example/'
xdotool key --clearmodifiers Return
focus_until 'document.querySelector(".dreva > .dreva-dialog-host").hidden' >/dev/null
xdotool type --delay 40 'ef'
after=$(focus_until 't.editor.getMarkdown().includes("ef")')
# The link is written at the caret, which stays in front of it.
json_check "$after" 'v.doc === "abcdef[T](https://e.example/)" && !v.open' "typing after the inserted link"
pass "after the dialog closes, by Escape or by Enter, the keys go on into the document ($after)"
xdotool key --clearmodifiers ctrl+f
focus_until 'a.getAttribute("name") === "search"' >/dev/null
xdotool type --delay 40 'zz'
# Once round its ten controls and one further: Tab stays in the panel, the text unindented.
xdotool key --clearmodifiers Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab
json_check "$(focus_until 'a.getAttribute("name") === "prev"')" 'v.name === "prev" && v.doc === "abcdef[T](https://e.example/)"' \
  "Tab round the search panel"
xdotool key --clearmodifiers Escape
focus_until '!document.querySelector(".dreva-search-panel")' >/dev/null
xdotool type --delay 40 'g'
searched=$(focus_until 't.editor.getMarkdown().includes("g")')
json_check "$searched" 'v.doc === "abcdefg[T](https://e.example/)"' "typing after the search panel"
pass "Tab goes round the search panel's controls, Escape closes it and the keys go on into the document ($searched)"
# The settings opened by their key over the link dialog hold the keys until Escape closes them;
# then the link dialog has them, and its Escape gives them back to the document at the caret.
SETTINGS='a.closest(".dreva-dialog-form--settings")'
xdotool key --clearmodifiers ctrl+k
focus_until 'a.getAttribute("name") === "text"' >/dev/null
xdotool key --clearmodifiers ctrl+comma
json_check "$(focus_until "$SETTINGS")" 'v.name !== "text" && v.open' "the focus when the settings open over the link dialog"
xdotool key --clearmodifiers Tab Tab
json_check "$(focus_until "$SETTINGS && a.dataset.key === 'ui.layout'")" 'v.name === "ui.layout" && v.text === "" && v.doc === "abcdefg[T](https://e.example/)"' \
  "Tab in the settings over the link dialog"
xdotool key --clearmodifiers Escape
json_check "$(focus_until 'a.getAttribute("name") === "text" && !document.querySelector(".dreva-dialog-host:not(.is-closing) .dreva-dialog-form--settings")')" \
  'v.name === "text" && v.open' "the focus after Escape in the settings"
xdotool key --clearmodifiers Escape
focus_until 'document.querySelector(".dreva > .dreva-dialog-host").hidden' >/dev/null
xdotool type --delay 40 'h'
nested=$(focus_until 't.editor.getMarkdown().includes("h")')
json_check "$nested" 'v.doc === "abcdefgh[T](https://e.example/)" && !v.open' "typing after the two dialogs"
pass "the settings over the link dialog hold the keys, each Escape closes the dialog on top, and the keys go back to the caret ($nested)"
# The emoji picker focuses its own search box: chosen by the keyboard (Tab to the first result,
# Enter) or closed by Escape, it still gives the keys back to the caret.
EMOJI='document.querySelector(".dreva-dialog-form--emoji")'
[[ "$(command_app menu '["插入", "Emoji"]')" == activated ]] || fail "插入 > Emoji was not activated"
focus_until "$EMOJI?.contains(a) && a.type === 'search'" >/dev/null
xdotool type --delay 40 'tada'
focus_until "a.value === 'tada' && $EMOJI.querySelector('.dreva-emoji-item')" >/dev/null
xdotool key --clearmodifiers Tab Return
focus_until 'document.querySelector(".dreva > .dreva-dialog-host").hidden' >/dev/null
xdotool type --delay 40 'i'
json_check "$(focus_until 't.editor.getMarkdown().includes("i")')" 'v.doc === "abcdefghi:tada:[T](https://e.example/)"' \
  "typing after an emoji chosen by the keyboard"
[[ "$(command_app menu '["插入", "Emoji"]')" == activated ]] || fail "插入 > Emoji was not activated"
focus_until "$EMOJI?.contains(a)" >/dev/null
xdotool key --clearmodifiers Escape
focus_until 'document.querySelector(".dreva > .dreva-dialog-host").hidden' >/dev/null
xdotool type --delay 40 'j'
emoji=$(focus_until 't.editor.getMarkdown().includes("j")')
json_check "$emoji" 'v.doc === "abcdefghij:tada:[T](https://e.example/)" && !v.open' "typing after Escape in the emoji picker"
pass "the emoji picker, chosen from by Tab and Enter or closed by Escape, gives the keys back to the caret ($emoji)"
# A first field that opens with a sample text has it selected: typing replaces the sample, and
# one undo takes the inserted block back.
[[ "$(command_app menu '["组件", "时间线", "插入时间节点"]')" == activated ]] || fail "the timeline node item was not activated"
focus_until 'a.getAttribute("name") === "title"' >/dev/null
xdotool type --delay 40 'Launch'
xdotool key --clearmodifiers Return
node=$(focus_until 't.editor.getMarkdown().includes("Launch")')
json_check "$node" '/^- \[[^\]]+\] Launch$/m.test(v.doc) && !v.doc.includes("里程碑节点") && !v.open' "the timeline node typed over its sample"
xdotool key --clearmodifiers ctrl+z
json_check "$(focus_until '!t.editor.getMarkdown().includes("Launch")')" 'v.doc === "abcdefghij:tada:[T](https://e.example/)"' \
  "one undo after the timeline node"
pass "a dialog's sample text in its first field is replaced by what is typed; one undo takes the insert back ($node)"
# Back to the saved (empty) text, so that closing asks nothing.
page_async "const v = window.__DREVA_TEST_PAGE__.editor.view;
  v.dispatch({ changes: { from: 0, to: v.state.doc.length, insert: '' } }); return true;" >/dev/null
page_until '!t.app.session.isDirty()' >/dev/null

echo "== layout values across a restart"
first=$(page_async "$PARTS $VALUES")
json_check "$first" 'v.split === 0.5 && v.width === 300 && v.sidebar === 300' "values of a fresh profile"
# The divider is dragged to the right of the row's middle, then the sidebar to 250 px.
dragged=$(page_async "$PARTS $(drag .dreva-divider 900) $(drag .dreva-sidebar-resizer 250) $VALUES")
json_check "$dragged" 'v.split > 0.55 && v.split < 0.7 && v.width === 250 && v.sidebar === 250' "values after the drags"
command_app close >/dev/null
expect_exit 0 "close after the drags"

start_app "$exe" second
wait_for_line "$app_err" 'page loaded'
second=$(page_async "$PARTS $VALUES")
json_check "$second" "v.split === $(node -e 'console.log(JSON.parse(process.argv[1]).split)' "$dragged") && v.width === 250 && v.sidebar === 250" "values after the restart"
command_app close >/dev/null
expect_exit 0 "close after the restart"
pass "the editor share and the sidebar width survive a restart ($second)"

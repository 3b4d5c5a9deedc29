#!/usr/bin/env bash
# End-to-end run of the workbench parts in the real web view: a dialog form stopped by the
# engine's own validation, its help link reaching the host's external open, and the divider's
# share and the sidebar's width surviving a restart of the program.
#   bash tests/e2e/workbench.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/e2e/lib.sh
source "$here/lib.sh"
e2e_begin e2e-workbench "${1:-build}"
use_home workbench

# Builds a body row of the split layout (sidebar 300 px, resizer and divider 6 px, 1212 px wide)
# with a Divider and a SidebarResizer on the page's own storage, and answers their values.
ROW="const t = window.__DREVA_TEST_PAGE__, w = t.workbench;
  const el = (className, width) => { const e = document.createElement('div'); e.className = className;
    e.style.flex = width ? 'none' : '1'; if (width) e.style.width = width; return e; };
  const row = el('dreva-body');
  Object.assign(row.style, { display: 'flex', position: 'fixed', left: '0', top: '0', width: '1212px', height: '40px' });
  row.append(el('dreva-sidebar', 'var(--dreva-sidebar-width)'), el('dreva-sidebar-resizer', '6px'), el('x'),
    el('dreva-divider', '6px'), el('x'));
  document.body.append(row);
  t.row = row;
  t.divider = new w.Divider(row.querySelector('.dreva-divider'), t.bus);
  t.resizer = new w.SidebarResizer(row.querySelector('.dreva-sidebar-resizer'), row.querySelector('.dreva-sidebar'));"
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
  t.dialogs = new w.DialogHost(document.body, t.bus, new Map([['link', form.render.bind(form)]]));
  const steps = [];
  let answer;
  const pending = w.requestDialog(t.bus, 'link').then((data) => (answer = data));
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
  t.workbench.requestDialog(t.bus, 'link');
  document.querySelector('.dreva-dialog-link').click();
  return 'clicked';" >/dev/null
wait_for_line "$app_out" '^dreva-test: external-open ok https://example\.com/help$'
page_async "window.__DREVA_TEST_PAGE__.dialogs.destroy(); return 'closed';" >/dev/null
pass "the dialog's help link opens through the host's external open"

echo "== layout values across a restart"
first=$(page_async "$ROW $VALUES")
json_check "$first" 'v.split === 0.5 && v.width === 300 && v.sidebar === 300' "values of a fresh profile"
# From x = 846 the editor gets (846 - 306) / 900 of the row; then the sidebar is dragged to 250 px.
dragged=$(page_async "const t = window.__DREVA_TEST_PAGE__; $(drag .dreva-divider 846) $(drag .dreva-sidebar-resizer 250) $VALUES")
json_check "$dragged" 'v.split === 0.6 && v.width === 250 && v.sidebar === 250' "values after the drags"
command_app close >/dev/null
expect_exit 0 "close after the drags"

start_app "$exe" second
wait_for_line "$app_err" 'page loaded'
second=$(page_async "$ROW $VALUES")
json_check "$second" 'v.split === 0.6 && v.width === 250 && v.sidebar === 250' "values after the restart"
command_app close >/dev/null
expect_exit 0 "close after the restart"
pass "the editor share and the sidebar width survive a restart ($second)"

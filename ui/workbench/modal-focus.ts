// A modal panel holds the keyboard: it takes the focus when it opens, Tab and Shift+Tab wrap
// inside it, and focus that lands anywhere else on the page (the editor behind the overlay) is
// taken back, so nothing typed while it is open reaches the document. When it closes, the focus
// goes back where it was, so the keyboard alone can go on typing after a dialog.
import { EditorView } from '@codemirror/view';
import { focusables, isTab, wrapTab } from '../core/tab-wrap';

// The first field, before any button (a page list of buttons may stand in front of the fields).
// Opening selects a prefilled line's text, as Tab into it does, so what is typed replaces it.
function focusFirst(panel: HTMLElement, opening = false): void {
  const all = focusables(panel);
  const first = all.find((el) => el.matches('input, select, textarea')) ?? all[0] ?? panel;
  first.focus();
  if (opening && first instanceof HTMLInputElement) first.select();
}

// The editor is given the focus through its view, which puts its selection back; a plain focus
// of its content would let the engine put the caret at the document's start.
function giveFocus(el: HTMLElement): void {
  const view = EditorView.findFromDOM(el);
  if (view) view.focus();
  else el.focus({ preventScroll: true });
}

// The panels holding the keyboard, the newest last. Only the newest acts: a dialog opened over
// another (the settings over the link dialog) would otherwise take the focus back and forth with
// it without end.
interface Hold {
  panel: HTMLElement;
  before: Element | null;
}
const holds: Hold[] = [];

/** Whether `panel` is the newest panel holding the keyboard, the one whose Escape counts. */
export function holdsKeyboard(panel: HTMLElement): boolean {
  return holds.at(-1)?.panel === panel;
}

/**
 * Holds the keyboard inside `panel` until the returned function is called, which gives the focus
 * back to `before` (by default the element that has it now), when that is still on the page and
 * the focus is still in the panel (or nowhere); a control the panel focused itself keeps the
 * focus. A panel held over another takes over from it until it is released.
 */
export function holdFocus(panel: HTMLElement, before = panel.ownerDocument.activeElement): () => void {
  const doc = panel.ownerDocument;
  const hold: Hold = { panel, before };
  holds.push(hold);
  // Focusable itself, so a panel without controls still holds the keyboard.
  if (!panel.hasAttribute('tabindex')) panel.tabIndex = -1;
  if (!panel.contains(doc.activeElement)) focusFirst(panel, true);
  // A Shift+Tab whose move the engine made past the first control (to the backdrop before the
  // panel) wraps to the last one; any other focus that lands outside goes to the first field.
  let backwards = false;
  const onKeydown = (event: KeyboardEvent) => {
    if (!isTab(event)) return;
    backwards = event.shiftKey;
    wrapTab(panel, event);
  };
  const onFocusIn = (event: FocusEvent) => {
    const wrap = backwards;
    backwards = false;
    if (!holdsKeyboard(panel)) return;
    if (!panel.isConnected || (event.target instanceof Node && panel.contains(event.target))) return;
    const last = focusables(panel).at(-1);
    if (wrap && last) last.focus();
    else focusFirst(panel);
  };
  panel.addEventListener('keydown', onKeydown);
  doc.addEventListener('focusin', onFocusIn);
  return () => {
    const at = holds.indexOf(hold);
    if (at === -1) return;
    holds.splice(at, 1);
    // A panel above that came from this one goes back to where this one came from.
    for (const above of holds.slice(at))
      if (above.before && panel.contains(above.before)) above.before = hold.before;
    panel.removeEventListener('keydown', onKeydown);
    doc.removeEventListener('focusin', onFocusIn);
    const now = doc.activeElement;
    if (now && now !== doc.body && !panel.contains(now)) return;
    const { before } = hold;
    if (before instanceof HTMLElement && before !== doc.body && before.isConnected && !panel.contains(before))
      giveFocus(before);
  };
}

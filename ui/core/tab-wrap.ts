// Tab and Shift+Tab that go round inside a panel: the modal dialogs and the search panel keep the
// keyboard among their own controls instead of handing it to the editor, where a further Tab
// would indent the text.

const FOCUSABLE =
  'input:not([type="hidden"]), select, textarea, button, a[href], [tabindex]:not([tabindex="-1"])';

/** The panel's controls that take the focus, in document order; hidden and disabled ones are left out. */
export function focusables(panel: HTMLElement): HTMLElement[] {
  return [...panel.querySelectorAll<HTMLElement>(FOCUSABLE)].filter(
    (el) => !el.closest('[hidden]') && !(el as HTMLInputElement).disabled,
  );
}

/** Whether the key is Tab, with or without Shift, which may arrive under another key name. */
export function isTab(event: KeyboardEvent): boolean {
  return event.key === 'Tab' || event.code === 'Tab' || event.keyCode === 9;
}

/**
 * Takes a Tab (Shift: backwards) on the panel's last (first) control, or on the panel itself, to
 * its first (last) one; answers whether it did. Inside the run the engine moves the focus.
 */
export function wrapTab(panel: HTMLElement, event: KeyboardEvent): boolean {
  if (!isTab(event)) return false;
  const all = focusables(panel);
  const at = all.indexOf(panel.ownerDocument.activeElement as HTMLElement);
  if (at !== -1 && at !== (event.shiftKey ? 0 : all.length - 1)) return false;
  event.preventDefault();
  all.at(event.shiftKey ? -1 : 0)?.focus();
  return true;
}

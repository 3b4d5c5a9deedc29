/**
 * The characters typed before the editor is there to take them. On a slow start the first frame
 * is up seconds before the editor, and a user types at once: keys that no focused element takes
 * are held, and go into the editor in their order when it first takes the keyboard.
 */
export class EarlyKeys {
  private text = '';
  private listening = true;

  private readonly onKey = (event: KeyboardEvent): void => {
    if (!heldByNobody(event.target) || event.isComposing) return;
    if (event.ctrlKey || event.metaKey || event.altKey) return;
    if (event.key === 'Backspace') {
      this.text = this.text.replace(/[\s\S]$/u, '');
    } else if (event.key === 'Enter') {
      this.text += '\n';
    } else if ([...event.key].length === 1) {
      this.text += event.key;
    } else {
      return;
    }
    event.preventDefault();
  };

  constructor(private readonly doc: Document = document) {
    doc.addEventListener('keydown', this.onKey, true);
  }

  /** Stops holding keys and hands over what was typed (empty when nothing was). */
  take(): string {
    if (this.listening) this.doc.removeEventListener('keydown', this.onKey, true);
    this.listening = false;
    const text = this.text;
    this.text = '';
    return text;
  }
}

// A key goes to the body when nothing has the focus: before the editor exists.
function heldByNobody(target: EventTarget | null): boolean {
  const doc = (target as Node | null)?.ownerDocument ?? (target as Document | null);
  return !target || target === doc?.body || target === doc?.documentElement || target === doc;
}

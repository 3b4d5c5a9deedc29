import { copyToClipboard } from './clipboard';
import { addDomListener, releaseAll } from './dom-listener';

/** Label of the fold button while the code is folded. */
export const EXPAND_LABEL = '展开代码';
/** Label of the fold button while the code is unfolded. */
export const COLLAPSE_LABEL = '收起代码';
/** Idle label of the copy button when it carries none. */
export const COPY_LABEL = '复制代码';
/** Label of the copy button after a copy when it carries none. */
export const COPIED_LABEL = '已复制';
/** How long the copied state shows. */
export const COPIED_MS = 2000;

const COLLAPSED = 'dreva-code-block__panel--collapsed';
const COPIED_CLASS = 'is-copied';

/** The source text between the fences of the code block an element shows, or null when it shows none. */
export type CodeSource = (block: Element) => string | null;

/** Copies code blocks and folds long ones, by one delegated click handler on the mount. */
export class CodeBlockListener {
  private readonly mount: HTMLElement;
  private readonly sourceOf: CodeSource;
  private readonly offs: Array<() => void> = [];
  // The idle label of each button, kept while it shows the copied state.
  private readonly idleLabels = new WeakMap<Element, string>();

  constructor(mount: HTMLElement, sourceOf: CodeSource) {
    this.mount = mount;
    this.sourceOf = sourceOf;
    this.offs.push(addDomListener(mount, 'click', (event: Event) => this.handleClick(event)));
  }

  /** Removes the click handler. */
  destroy(): void {
    releaseAll(this.offs);
  }

  private handleClick(event: Event): void {
    const target = event.target as Element | null;
    if (!target || typeof target.closest !== 'function') return;
    const expand = target.closest('button.dreva-code-block__expand');
    if (expand) {
      event.preventDefault();
      this.toggleFold(expand);
      return;
    }
    const copy = target.closest('button.dreva-copy-code-button');
    if (copy) void this.copy(copy);
  }

  private toggleFold(button: Element): void {
    const panel = button.closest('.dreva-code-block__panel--collapsible');
    if (!panel) return;
    const folded = panel.classList.toggle(COLLAPSED);
    button.setAttribute('aria-expanded', folded ? 'false' : 'true');
    const label = button.querySelector('.dreva-code-block__expand-label');
    if (label) label.textContent = folded ? EXPAND_LABEL : COLLAPSE_LABEL;
  }

  private async copy(button: Element): Promise<void> {
    // The source, not the lines on screen: a document's markup and styles can make an element
    // show one command and hold another.
    const block = button.closest('.dreva-code-block');
    const text = block ? this.sourceOf(block) : null;
    if (text === null) return;
    const doc = this.mount.ownerDocument;
    try {
      await copyToClipboard(text, doc);
    } catch {
      return;
    }
    const idle =
      (button.classList.contains(COPIED_CLASS) ? this.idleLabels.get(button) : undefined) ??
      (button.getAttribute('aria-label') || COPY_LABEL);
    this.idleLabels.set(button, idle);
    button.classList.add(COPIED_CLASS);
    button.setAttribute('aria-label', button.getAttribute('data-copied') || COPIED_LABEL);
    // Every timer restores: the copied state ends 2000 ms after the first copy of a run.
    setTimeout(() => {
      button.classList.remove(COPIED_CLASS);
      button.setAttribute('aria-label', idle);
    }, COPIED_MS);
  }
}

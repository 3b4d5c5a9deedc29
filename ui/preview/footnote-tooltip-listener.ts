import { addDomListener, releaseAll } from './dom-listener';
import { copyThemeClasses, documentClassesOf } from './theme-classes';

/** Delay before a tooltip hides after the pointer left. */
export const HIDE_DELAY_MS = 80;
/** Fade-out time before a hidden tooltip leaves the body. */
export const DETACH_DELAY_MS = 160;

const REF_LINK = 'sup.dreva-footnote-ref a';
const TARGET_PREFIX = '#footnote-';
const VISIBLE = 'is-visible';

/** Shows a footnote's text in a tooltip while the pointer rests on its reference. */
export class FootnoteTooltipListener {
  private readonly mount: HTMLElement;
  private readonly offs: Array<() => void> = [];
  private readonly tooltip: HTMLElement;
  private readonly body: HTMLElement;
  private currentRef: Element | null = null;
  private hideTimer: ReturnType<typeof setTimeout> | null = null;
  private detachTimer: ReturnType<typeof setTimeout> | null = null;

  constructor(mount: HTMLElement) {
    this.mount = mount;
    const doc = mount.ownerDocument;
    this.tooltip = doc.createElement('div');
    this.tooltip.className = 'dreva-footnote-tooltip';
    this.tooltip.setAttribute('role', 'tooltip');
    // The note's styles reach its own box as the root of their scope: the scroller around it is
    // the tooltip's, and clips whatever that box is made to do.
    const scroller = doc.createElement('div');
    scroller.className = 'dreva-footnote-tooltip__scroller';
    this.body = doc.createElement('div');
    this.body.className = `dreva-footnote-tooltip__body ${documentClassesOf(mount)}`;
    scroller.append(this.body);
    const bridge = doc.createElement('div');
    bridge.className = 'dreva-footnote-tooltip__bridge';
    this.tooltip.append(scroller, bridge);
    for (const el of [mount, this.tooltip]) {
      this.offs.push(
        addDomListener(el, 'pointerover', (event: PointerEvent) => this.onOver(event)),
        addDomListener(el, 'pointerout', (event: PointerEvent) => this.onOut(event)),
      );
    }
  }

  /** Cancels the timers, removes the handlers and detaches the tooltip. */
  destroy(): void {
    this.clearHide();
    if (this.detachTimer !== null) clearTimeout(this.detachTimer);
    this.detachTimer = null;
    releaseAll(this.offs);
    this.tooltip.remove();
    this.currentRef = null;
  }

  /** The tooltip element, attached to the body only while shown. */
  getTooltip(): HTMLElement {
    return this.tooltip;
  }

  private onOver(event: PointerEvent): void {
    const target = event.target as Element | null;
    if (!target || typeof target.closest !== 'function') return;
    if (this.tooltip.contains(target)) {
      this.clearHide();
      return;
    }
    const ref = target.closest(REF_LINK);
    if (!ref || !this.mount.contains(ref)) {
      this.scheduleHide();
      return;
    }
    this.clearHide();
    if (ref === this.currentRef) return;
    const href = ref.getAttribute('href') ?? '';
    if (!href.startsWith(TARGET_PREFIX)) return;
    const note = findNote(this.mount, href.slice(1));
    if (note) this.show(ref, note);
  }

  private onOut(event: PointerEvent): void {
    const to = event.relatedTarget as Element | null;
    if (to && typeof to.closest === 'function') {
      if (this.tooltip.contains(to) || to.closest(REF_LINK)) return;
    }
    this.scheduleHide();
  }

  private show(ref: Element, note: Element): void {
    const copy = note.cloneNode(true) as Element;
    copy.querySelector('.dreva-footnote-backref')?.remove();
    this.currentRef = ref;
    copyThemeClasses(this.tooltip, this.mount);
    // Nodes are moved, never serialised and parsed again: the mount was parsed once already, and a
    // second reading of the same markup may differ from the first.
    this.body.replaceChildren(...Array.from(copy.childNodes));
    const doc = this.mount.ownerDocument;
    if (this.tooltip.parentNode !== doc.body) doc.body.appendChild(this.tooltip);
    const box = ref.getBoundingClientRect();
    this.tooltip.style.left = `${box.left + box.width / 2}px`;
    this.tooltip.style.top = `${box.top - 6}px`;
    requestAnimationFrame(() => {
      if (this.currentRef === ref) this.tooltip.classList.add(VISIBLE);
    });
  }

  private scheduleHide(): void {
    this.clearHide();
    this.hideTimer = setTimeout(() => this.hide(), HIDE_DELAY_MS);
  }

  private clearHide(): void {
    if (this.hideTimer !== null) clearTimeout(this.hideTimer);
    this.hideTimer = null;
  }

  private hide(): void {
    this.hideTimer = null;
    if (!this.currentRef && !this.tooltip.classList.contains(VISIBLE)) return;
    this.tooltip.classList.remove(VISIBLE);
    this.currentRef = null;
    this.body.replaceChildren();
    if (this.detachTimer !== null) clearTimeout(this.detachTimer);
    this.detachTimer = setTimeout(() => {
      this.detachTimer = null;
      if (!this.currentRef) this.tooltip.remove();
    }, DETACH_DELAY_MS);
  }
}

const NOTES_SECTION = 'dreva-footnotes';
const NOTES_LIST = 'dreva-footnotes__list';

/**
 * The note's item in the list of notes the document ends with: an element of the document's own
 * HTML with the same id, anywhere before it, cannot stand in for it. Ids are compared, not put
 * into a selector.
 */
function findNote(mount: Element, id: string): Element | null {
  const section = Array.from(mount.children)
    .reverse()
    .find((child) => child.classList.contains(NOTES_SECTION));
  for (const list of Array.from(section?.getElementsByClassName(NOTES_LIST) ?? [])) {
    for (const item of Array.from(list.children)) if (item.id === id) return item;
  }
  return null;
}

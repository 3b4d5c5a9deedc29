import type { EventBus } from '../core/event-bus';
import type { LayoutMode } from '../core/events';
import { defaultStorage, type StorageLike } from '../core/storage';
import { PointerDrag, readStoredNumber, roundHalfUp, storedNumberText } from './pointer-drag';

/** Smallest editor share of the split width. */
export const MIN_SPLIT = 0.15;
/** Largest editor share of the split width. */
export const MAX_SPLIT = 0.85;
/** Editor share when none is stored. */
export const DEFAULT_SPLIT = 0.5;
/** Local-storage key of the editor share. */
export const SPLIT_STORAGE_KEY = 'dreva-editor-split';

const LAYOUT_MODES: readonly LayoutMode[] = ['split', 'edit', 'preview'];
const BODY_MODE_PREFIX = 'dreva-body--';

/** Whether a text is one of the three layout modes. */
export function isLayoutMode(mode: unknown): mode is LayoutMode {
  return LAYOUT_MODES.includes(mode as LayoutMode);
}

/** The share a stored text gives: clamped, or the default for none or no finite number. */
export function readStoredSplit(text: string | null): number {
  const value = readStoredNumber(text);
  return value === undefined ? DEFAULT_SPLIT : clampSplit(value);
}

function clampSplit(value: number): number {
  return Math.min(MAX_SPLIT, Math.max(MIN_SPLIT, value));
}

/** The bar between editor and preview: owns the body row's layout mode and the editor's share of it. */
export class Divider {
  private readonly mount: HTMLElement;
  private readonly eventBus: EventBus;
  private readonly storage: StorageLike;
  private readonly bodyEl: HTMLElement;
  private readonly sidebarEl: HTMLElement | null;
  private readonly sidebarResizerEl: HTMLElement | null;
  private readonly drag: PointerDrag;
  private mode: LayoutMode = 'split';
  private split: number;

  constructor(mount: HTMLElement, eventBus: EventBus, storage: StorageLike = defaultStorage()) {
    const body = mount.parentElement;
    if (!body) throw new Error('Divider 必须挂载在有效的 DOM 树中');
    this.mount = mount;
    this.eventBus = eventBus;
    this.storage = storage;
    this.split = readStoredSplit(storage.getItem(SPLIT_STORAGE_KEY));
    this.bodyEl = body;
    this.sidebarEl = body.querySelector<HTMLElement>('.dreva-sidebar');
    this.sidebarResizerEl = body.querySelector<HTMLElement>('.dreva-sidebar-resizer');
    mount.setAttribute('role', 'separator');
    mount.setAttribute('aria-orientation', 'vertical');
    mount.setAttribute('aria-valuemin', String(MIN_SPLIT * 100));
    mount.setAttribute('aria-valuemax', String(MAX_SPLIT * 100));
    this.drag = new PointerDrag(mount, {
      canStart: () => this.mode === 'split',
      move: (event) => this.moveTo(event.clientX),
      end: (moved) => {
        if (!moved) return;
        this.storage.setItem(SPLIT_STORAGE_KEY, storedNumberText(this.split));
        this.eventBus.emit('editor:split', { split: this.split });
      },
    });
    this.applyLayout();
  }

  /** The current layout mode. */
  getLayout(): LayoutMode {
    return this.mode;
  }

  /** Switches the layout; an unknown mode (a hand-edited setting) counts as "split". */
  setLayout(mode: string): void {
    const next = isLayoutMode(mode) ? mode : 'split';
    if (next === this.mode) return;
    const prev = this.mode;
    this.mode = next;
    this.applyLayout();
    this.eventBus.emit('editor:layout', { mode: next, prev });
  }

  /** The editor's share of the split width. */
  getSplit(): number {
    return this.split;
  }

  /** Clamps and keeps a share, shown at once in the split layout; stores and emits nothing. */
  setSplit(value: number): void {
    this.split = clampSplit(value);
    if (this.mode === 'split') this.applySplit();
  }

  /** Ends a drag in progress as a release and stops listening. */
  destroy(): void {
    this.drag.destroy();
  }

  private applyLayout(): void {
    for (const mode of LAYOUT_MODES) this.bodyEl.classList.remove(BODY_MODE_PREFIX + mode);
    this.bodyEl.classList.add(BODY_MODE_PREFIX + this.mode);
    this.mount.classList.toggle('is-disabled', this.mode !== 'split');
    if (this.mode === 'split') {
      this.applySplit();
    } else {
      this.bodyEl.style.removeProperty('--dreva-editor-ratio');
      this.bodyEl.style.removeProperty('--dreva-preview-ratio');
    }
  }

  private applySplit(): void {
    this.bodyEl.style.setProperty('--dreva-editor-ratio', String(roundHalfUp(this.split * 10000)));
    this.bodyEl.style.setProperty('--dreva-preview-ratio', String(roundHalfUp((1 - this.split) * 10000)));
    this.mount.setAttribute('aria-valuenow', String(roundHalfUp(this.split * 100)));
  }

  private moveTo(x: number): void {
    const body = this.bodyEl.getBoundingClientRect();
    // A part hidden with display none has an empty box and so counts nothing.
    const side = renderedWidth(this.sidebarEl) + renderedWidth(this.sidebarResizerEl);
    const available = body.width - side - this.mount.getBoundingClientRect().width;
    if (available <= 0) return;
    this.setSplit((x - body.left - side) / available);
  }
}

function renderedWidth(el: HTMLElement | null): number {
  return el ? el.getBoundingClientRect().width : 0;
}

import type { StorageLike } from '../core/storage';
import { defaultStorage } from '../core/storage';
import { PointerDrag, readStoredNumber, roundHalfUp, storedNumberText } from './pointer-drag';

/** Narrowest sidebar in px. */
export const MIN_SIDEBAR_WIDTH = 160;
/** Widest sidebar in px unless the options say otherwise. */
export const DEFAULT_SIDEBAR_MAX_WIDTH = 300;
/** Local-storage key of the sidebar width. */
export const SIDEBAR_WIDTH_STORAGE_KEY = 'dreva-sidebar-width';
/** Custom property on the sidebar element that the stylesheet sizes it from. */
export const SIDEBAR_WIDTH_PROPERTY = '--dreva-sidebar-width';

/** The drag handle right of the sidebar: sets the sidebar's width and keeps it across restarts. */
export class SidebarResizer {
  private readonly mount: HTMLElement;
  private readonly sidebarEl: HTMLElement;
  private readonly storage: StorageLike;
  private readonly maxWidth: number;
  private readonly drag: PointerDrag;
  private width: number;

  constructor(
    mount: HTMLElement,
    sidebarEl: HTMLElement,
    storage: StorageLike = defaultStorage(),
    maxWidth = DEFAULT_SIDEBAR_MAX_WIDTH,
  ) {
    this.mount = mount;
    this.sidebarEl = sidebarEl;
    this.storage = storage;
    this.maxWidth = maxWidth;
    this.width = this.clamp(readStoredNumber(storage.getItem(SIDEBAR_WIDTH_STORAGE_KEY)) ?? maxWidth);
    mount.setAttribute('role', 'separator');
    mount.setAttribute('aria-orientation', 'vertical');
    mount.setAttribute('aria-valuemin', String(Math.min(MIN_SIDEBAR_WIDTH, maxWidth)));
    mount.setAttribute('aria-valuemax', String(maxWidth));
    this.drag = new PointerDrag(mount, {
      canStart: () => true,
      move: (event) => this.setWidth(event.clientX - this.sidebarEl.getBoundingClientRect().left),
      end: (moved) => {
        if (moved) this.storage.setItem(SIDEBAR_WIDTH_STORAGE_KEY, storedNumberText(this.width));
      },
    });
    this.apply();
  }

  /** The sidebar width in px. */
  getWidth(): number {
    return this.width;
  }

  /** Clamps and applies a width; stores nothing. */
  setWidth(px: number): void {
    this.width = this.clamp(px);
    this.apply();
  }

  /** Ends a drag in progress as a release and stops listening. */
  destroy(): void {
    this.drag.destroy();
  }

  // A maximum below the minimum pins the width to the maximum.
  private clamp(px: number): number {
    return Math.min(this.maxWidth, Math.max(MIN_SIDEBAR_WIDTH, px));
  }

  private apply(): void {
    const whole = roundHalfUp(this.width);
    this.sidebarEl.style.setProperty(SIDEBAR_WIDTH_PROPERTY, `${whole}px`);
    this.mount.setAttribute('aria-valuenow', String(whole));
  }
}

/**
 * Whether anyone but its owner changed an element's child list since the owner last settled it.
 * Counting or indexing a long child list after a change walks it; this tells, without a walk,
 * whether the owner's own record of the children still holds.
 */
export class WatchedChildren {
  private readonly observer: MutationObserver | null;
  // Records the observer delivered to its callback are gone from takeRecords: they leave this.
  private changed = false;

  constructor(readonly parent: Element) {
    const Observer = parent.ownerDocument.defaultView?.MutationObserver;
    this.observer = Observer
      ? new Observer(() => {
          this.changed = true;
        })
      : null;
    this.observer?.observe(parent, { childList: true });
  }

  /** Whether no child was added, removed or moved by others since the last `settle`. */
  intact(): boolean {
    if (!this.observer) return false;
    if (this.observer.takeRecords().length > 0) this.changed = true;
    return !this.changed;
  }

  /** Takes every change made so far as the owner's own. */
  settle(): void {
    this.observer?.takeRecords();
    this.changed = false;
  }

  /** Stops watching. */
  disconnect(): void {
    this.observer?.disconnect();
  }
}

/** What a pointer drag of a workbench handle does at each step. */
export interface DragSteps {
  /** Whether a primary-button press may start a drag now. */
  canStart(): boolean;
  /** One pointer move while dragging; every move is applied at once. */
  move(event: PointerEvent): void;
  /** The drag ended; `moved` tells whether any move came. */
  end(moved: boolean): void;
}

/**
 * A primary-button drag of a handle: it captures the pointer, listens on the document only while
 * dragging and marks the handle with "is-dragging".
 */
export class PointerDrag {
  private dragging = false;
  private moved = false;
  private readonly handle: HTMLElement;
  private readonly steps: DragSteps;

  constructor(handle: HTMLElement, steps: DragSteps) {
    this.handle = handle;
    this.steps = steps;
    handle.addEventListener('pointerdown', this.onDown);
  }

  /** Whether a drag is in progress. */
  get isDragging(): boolean {
    return this.dragging;
  }

  /** Ends a drag in progress as a release and stops listening for presses. */
  destroy(): void {
    this.release();
    this.handle.removeEventListener('pointerdown', this.onDown);
  }

  private readonly onDown = (event: PointerEvent): void => {
    if (event.button !== 0 || this.dragging || !this.steps.canStart()) return;
    event.preventDefault();
    event.stopPropagation();
    this.dragging = true;
    this.moved = false;
    this.handle.classList.add('is-dragging');
    try {
      this.handle.setPointerCapture(event.pointerId);
    } catch {
      // A pointer that is no longer active cannot be captured; the document listeners still follow it.
    }
    const doc = this.handle.ownerDocument;
    doc.addEventListener('pointermove', this.onMove);
    doc.addEventListener('pointerup', this.onUp);
    doc.addEventListener('pointercancel', this.onUp);
  };

  private readonly onMove = (event: PointerEvent): void => {
    if (!this.dragging) return;
    this.moved = true;
    this.steps.move(event);
  };

  private readonly onUp = (event: PointerEvent): void => this.release(event);

  private release(event?: PointerEvent): void {
    if (!this.dragging) return;
    this.dragging = false;
    this.handle.classList.remove('is-dragging');
    const doc = this.handle.ownerDocument;
    doc.removeEventListener('pointermove', this.onMove);
    doc.removeEventListener('pointerup', this.onUp);
    doc.removeEventListener('pointercancel', this.onUp);
    if (event && this.handle.hasPointerCapture(event.pointerId))
      this.handle.releasePointerCapture(event.pointerId);
    this.steps.end(this.moved);
  }
}

/** The longest leading decimal number of a stored text, or undefined for none, no number or an infinite one. */
export function readStoredNumber(text: string | null): number | undefined {
  if (text === null) return undefined;
  // parseFloat skips leading white space and ignores what follows the number, as the stored form allows.
  const value = Number.parseFloat(text);
  return Number.isFinite(value) ? value : undefined;
}

/** A number as the shortest decimal text that reads back as the same double. */
export function storedNumberText(value: number): string {
  return String(value);
}

/** Rounds to the nearest integer, halves upward. */
export function roundHalfUp(value: number): number {
  return Math.round(value);
}

import { afterNextFrame, type FramePage } from './after-next-frame';

// WebKitGTK has no idle callbacks and cannot tell that a key is waiting. The editor's language
// package then parses on a timer of its own, in slices of up to 100 ms every half second whether
// keys come or not, and the keys queued behind them. The stand-in here is what that package (and
// anything else asking for idle time) takes instead: it counts the page as idle only once the
// keys have paused, and then hands out what is left of the frame.

/**
 * How long after a key idle work waits, in ms. Keys come in faster than this while someone
 * types, so the work waits for a pause: where the page cannot tell that input is waiting
 * (WebKitGTK), slices between keys queued them up, and the keys fell seconds behind.
 */
export const INPUT_QUIET_MS = 250;

/** A frame at 60 Hz, in ms: an idle period ends when the next frame is due. */
const FRAME_MS = 1000 / 60;

// When the page last took a key: one listener for all idle work, set up with the first ask.
let lastKey: number | null = null;
let listening = false;

/** When the page last took a key, on the clock of `performance.now()`; null before the first. */
export function lastKeyDown(): number | null {
  if (!listening && typeof window !== 'undefined') {
    listening = true;
    // Capturing: an editor that stops the key's propagation still counts it.
    window.addEventListener('keydown', () => (lastKey = performance.now()), { capture: true, passive: true });
  }
  return lastKey;
}

/** How long from NOW until the keys count as paused after the last at KEY, in ms: 0 or less once they do. */
export function untilQuiet(key: number | null, now: number): number {
  return key === null ? 0 : key + INPUT_QUIET_MS - now;
}

/** The page's part that idle callbacks are asked from. */
export type IdlePage = FramePage & Pick<Window, 'requestIdleCallback' | 'cancelIdleCallback' | 'setTimeout'>;

/** The stand-in's own requestIdleCallback, once installed: the page's own is told from it. */
let standIn: IdlePage['requestIdleCallback'] | null = null;

/** Whether PAGE's idle callbacks are the page's own (not absent, not the stand-in). */
export function ownIdleCallbacks(page: Partial<IdlePage> = globalThis): boolean {
  return typeof page.requestIdleCallback === 'function' && page.requestIdleCallback !== standIn;
}

/**
 * Gives PAGE idle callbacks where it has none. A callback runs after a frame has been drawn, once
 * no key has come for INPUT_QUIET_MS, with the time left until the next frame as its deadline;
 * a timeout asked for is not kept while keys come, since it is the keys that must not wait. Must
 * run before the code that asks for them is loaded: the language package looks once.
 */
export function installIdleCallbacks(
  page: IdlePage = window,
  keyAt: () => number | null = lastKeyDown,
): void {
  if (typeof page.requestIdleCallback === 'function') return;
  const waiting = new Map<number, IdleRequestCallback>();
  const frame = afterNextFrame(page);
  let nextId = 1;
  let armed = false;

  // The callbacks run once a frame is drawn, when the keys have paused.
  const arm = (delay: number) => {
    if (armed) return;
    armed = true;
    if (delay > 0) page.setTimeout(() => frame(idle), delay);
    else frame(idle);
  };

  const idle = (frameAt: number) => {
    armed = false;
    if (waiting.size === 0) return;
    const quiet = untilQuiet(keyAt(), performance.now());
    if (quiet > 0) {
      arm(quiet);
      return;
    }
    const end = frameAt + FRAME_MS;
    const deadline: IdleDeadline = {
      didTimeout: false,
      timeRemaining: () => Math.max(0, end - performance.now()),
    };
    // Those asked for meanwhile wait for the next period, as the page's own would; the first
    // runs even when the frame took all of it, or a page whose frames run long would run none.
    let first = true;
    for (const [id, run] of [...waiting]) {
      if (!first && deadline.timeRemaining() <= 0) break;
      first = false;
      waiting.delete(id);
      try {
        run(deadline);
      } catch (error) {
        // One callback's failure leaves the others to run, as the page's own would.
        console.error('[dreva] an idle callback failed', error);
      }
    }
    if (waiting.size > 0) arm(0);
  };

  standIn = (run) => {
    const id = nextId++;
    waiting.set(id, run);
    arm(0);
    return id;
  };
  page.requestIdleCallback = standIn;
  page.cancelIdleCallback = (id) => void waiting.delete(id);
}

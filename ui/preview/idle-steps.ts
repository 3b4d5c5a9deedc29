import { lastKeyDown, ownIdleCallbacks, untilQuiet } from '../core/idle-callbacks';

/**
 * How long one slice of idle work may run before it hands the thread back, in ms: a quarter of
 * a 60 Hz frame, so a key pressed meanwhile is still handled within the frame.
 */
export const IDLE_SLICE_MS = 4;
/**
 * The longest slice, in ms, when the page says it has more idle time than that: the page hands
 * out one idle period a frame, and a long build taking 4 ms of each stood idle most of the time.
 */
export const IDLE_SLICE_MAX_MS = 50;

/**
 * How long after a key the slices keep to IDLE_SLICE_MS, in ms, whatever the page offers: someone
 * who paused while typing goes on soon, and the key that comes then waits for the slice it falls
 * in. Slices of a long build right after a pause in the keys held frames for 40-140 ms.
 */
export const TYPING_PAUSE_MS = 3000;

/**
 * The slice, in ms, where the page has no idle callbacks and a timer stands in (WebKitGTK): a
 * timer's hop costs several ms there, so slices of the shortest budget left a long build waiting
 * most of the time, while a key pressed meanwhile still waits less than a frame.
 */
export const TIMER_SLICE_MS = 12;

/**
 * What a step yields when the step after it puts in what the user sees (the first lines of a
 * preview): such steps wait for no pause in the keys and run in the shortest slices, apart from
 * the other steps, so the view fills while someone types and a key waits a few ms at most.
 */
export const SHOWN_NEXT = Symbol('shown next');

/** What runs idle work: the page's timers by default. */
export interface IdleClock {
  now(): number;
  /**
   * Runs RUN later, with the idle time the page expects to have then (ms), where it tells; not
   * before DELAY ms have passed.
   */
  later(run: (idle?: number) => void, delay?: number): () => void;
  /** When the page last took a key, on the clock of `now`; null before the first. */
  lastInput(): number | null;
}

function idleLater(run: (idle?: number) => void, timerSlice: number): () => void {
  // An idle callback waits for the frame to be done; a timer is the fallback where there is none.
  // The page-side stand-in hands out what is left of a frame, shorter than a long build's slice.
  if (ownIdleCallbacks()) {
    // The cancel that goes with this request, whatever the page's globals are by then.
    const cancel = cancelIdleCallback;
    const id = requestIdleCallback((deadline) => run(deadline.timeRemaining()));
    return () => cancel(id);
  }
  return postedTask(() => run(timerSlice));
}

// A posted message, not a timer: a timer set from a timer's callback waits 4 ms at least once
// they nest, and a long build's slices hop from one to the next hundreds of times.
function postedTask(run: () => void): () => void {
  const channel = new MessageChannel();
  let live = true;
  channel.port1.onmessage = () => {
    channel.port1.close();
    if (live) run();
  };
  channel.port2.postMessage(null);
  return () => {
    live = false;
    channel.port1.close();
  };
}

/** The page's clock; where a timer stands in for idle callbacks, its slices take TIMER_SLICE (ms). */
export function pageClock(timerSlice = TIMER_SLICE_MS): IdleClock {
  return {
    now: () => performance.now(),
    lastInput: lastKeyDown,
    later(run, delay = 0) {
      if (delay <= 0) return idleLater(run, timerSlice);
      let cancel: (() => void) | null = null;
      const id = setTimeout(() => (cancel = idleLater(run, timerSlice)), delay);
      return () => {
        clearTimeout(id);
        cancel?.();
      };
    },
  };
}

/**
 * Runs the steps of a piece of work in short slices while the page has nothing else to do;
 * `cancel` drops the rest. One piece at a time: starting another cancels the one before.
 */
export class IdleSteps {
  private steps: Iterator<unknown> | null = null;
  private cancelSlice: (() => void) | null = null;
  // Whether the last step yielded SHOWN_NEXT.
  private shownNext = false;

  constructor(private readonly clock: IdleClock = pageClock()) {}

  /** Whether steps are still waiting to run. */
  get pending(): boolean {
    return this.steps !== null;
  }

  /** Starts running `steps` in the next idle slices; LAST: what they yielded already, if they ran. */
  start(steps: Iterator<unknown>, last?: unknown): void {
    this.cancel();
    this.steps = steps;
    this.shownNext = last === SHOWN_NEXT;
    this.schedule();
  }

  /** Drops the steps that have not run. */
  cancel(): void {
    this.cancelSlice?.();
    this.cancelSlice = null;
    this.steps = null;
  }

  private schedule(delay = 0): void {
    this.cancelSlice = this.clock.later((idle) => this.slice(idle), delay);
  }

  private slice(idle = 0): void {
    this.cancelSlice = null;
    const steps = this.steps;
    if (!steps) return;
    // Keys go first: while they come, the work waits for a pause in them, but for what shows.
    const shown = this.shownNext;
    const quiet = shown ? 0 : untilQuiet(this.clock.lastInput(), this.clock.now());
    if (quiet > 0) {
      this.schedule(quiet);
      return;
    }
    // What shows runs beside the keys: in the shortest slices, whatever the page offers; so does
    // the rest while the keys have paused only a little.
    const now = this.clock.now();
    const key = this.clock.lastInput();
    const short = shown || (key !== null && now - key < TYPING_PAUSE_MS);
    const end = now + (short ? IDLE_SLICE_MS : Math.min(IDLE_SLICE_MAX_MS, Math.max(IDLE_SLICE_MS, idle)));
    try {
      do {
        const step = steps.next();
        if (step.done) {
          this.steps = null;
          return;
        }
        this.shownNext = step.value === SHOWN_NEXT;
      } while (shown === this.shownNext && this.clock.now() < end);
    } catch (error) {
      // What was prepared is only a head start: the work it spares is done again when needed.
      this.steps = null;
      throw error;
    }
    this.schedule();
  }
}

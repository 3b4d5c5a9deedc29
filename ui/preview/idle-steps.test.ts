import { describe, expect, it } from 'vitest';
import { INPUT_QUIET_MS } from '../core/idle-callbacks';
import {
  IDLE_SLICE_MAX_MS,
  IDLE_SLICE_MS,
  IdleSteps,
  pageClock,
  SHOWN_NEXT,
  TYPING_PAUSE_MS,
  type IdleClock,
} from './idle-steps';

// A clock whose time moves only by the steps' own cost and the delays asked for, with the idle
// slices it was asked for and the keys pressed.
function fakeClock() {
  let time = 0;
  let key: number | null = null;
  const queue: { run: (idle?: number) => void; at: number }[] = [];
  const clock: IdleClock = {
    now: () => time,
    lastInput: () => key,
    later(run, delay = 0) {
      const entry = { run, at: time + delay };
      queue.push(entry);
      return () => {
        const at = queue.indexOf(entry);
        if (at >= 0) queue.splice(at, 1);
      };
    },
  };
  return {
    clock,
    queue,
    spend: (ms: number) => (time += ms),
    press: () => (key = time),
    // The next slice, once its delay has passed.
    idle: (ms?: number) => {
      const next = queue.shift();
      if (!next) return;
      time = Math.max(time, next.at);
      next.run(ms);
    },
    // The slices whose delay has passed by now.
    due: () => {
      while (queue[0] && queue[0].at <= time) queue.shift()!.run();
    },
  };
}

// Steps that each cost `ms` and note their number when they run.
function* costing(done: number[], count: number, ms: number, spend: (ms: number) => void) {
  for (let i = 0; i < count; i++) {
    spend(ms);
    done.push(i);
    yield;
  }
}

describe('IdleSteps', () => {
  it('runs the steps only in idle slices, each slice for about its budget', () => {
    const c = fakeClock();
    const steps = new IdleSteps(c.clock);
    const done: number[] = [];
    steps.start(costing(done, 10, 1, c.spend));
    expect(done).toEqual([]);
    c.idle();
    expect(done).toEqual(Array.from({ length: IDLE_SLICE_MS }, (_, i) => i));
    while (c.queue.length > 0) c.idle();
    expect(done).toEqual([0, 1, 2, 3, 4, 5, 6, 7, 8, 9]);
    expect(steps.pending).toBe(false);
  });

  it.each([
    ['no idle time told', undefined, IDLE_SLICE_MS],
    ['less idle time than the budget', 1, IDLE_SLICE_MS],
    ['the idle time the page offers', 20, 20],
    ['more idle time than the longest slice', 500, IDLE_SLICE_MAX_MS],
  ])('a slice with %s runs for that long', (_, offered, ran) => {
    const c = fakeClock();
    const steps = new IdleSteps(c.clock);
    const done: number[] = [];
    steps.start(costing(done, 1000, 1, c.spend));
    c.idle(offered);
    expect(done).toHaveLength(ran);
  });

  it('a step longer than the budget still ends its slice', () => {
    const c = fakeClock();
    const steps = new IdleSteps(c.clock);
    const done: number[] = [];
    steps.start(costing(done, 3, IDLE_SLICE_MS * 2, c.spend));
    c.idle();
    expect(done).toEqual([0]);
    expect(c.queue).toHaveLength(1);
  });

  it('cancel and a new start drop the steps not run yet', () => {
    const c = fakeClock();
    const steps = new IdleSteps(c.clock);
    const first: number[] = [];
    const second: number[] = [];
    steps.start(costing(first, 10, 1, c.spend));
    c.idle();
    const ranFirst = first.length;
    steps.start(costing(second, 2, 1, c.spend));
    expect(c.queue).toHaveLength(1);
    while (c.queue.length > 0) c.idle();
    expect([first.length, second]).toEqual([ranFirst, [0, 1]]);
    steps.start(costing(first, 10, 1, c.spend));
    steps.cancel();
    expect([c.queue.length, steps.pending]).toEqual([0, false]);
  });

  it('waits for a pause in the keys before a slice, however long the keys go on', () => {
    const c = fakeClock();
    const steps = new IdleSteps(c.clock);
    const done: number[] = [];
    steps.start(costing(done, 100, 1, c.spend));
    c.idle();
    const before = done.length;
    // A key every 25 ms for 2 s: the slices that come due meanwhile run no step.
    for (let i = 0; i < 80; i++) {
      c.spend(25);
      c.press();
      c.due();
    }
    expect([done.length, c.queue.length]).toEqual([before, 1]);
    while (done.length === before && c.queue.length > 0) c.idle();
    expect(done.length).toBeGreaterThan(before);
    expect(c.clock.now() - c.clock.lastInput()!).toBeGreaterThanOrEqual(INPUT_QUIET_MS);
  });

  it.each([
    ['a short pause in the keys', INPUT_QUIET_MS, IDLE_SLICE_MS],
    ['a pause just short of the end of typing', TYPING_PAUSE_MS - 1, IDLE_SLICE_MS],
    ['a pause that ends the typing', TYPING_PAUSE_MS, IDLE_SLICE_MAX_MS],
  ])('after %s, a slice keeps to the slice it may take then', (_, pause, ran) => {
    const c = fakeClock();
    const steps = new IdleSteps(c.clock);
    const done: number[] = [];
    c.press();
    c.spend(pause);
    steps.start(costing(done, 1000, 1, c.spend));
    c.idle(500);
    expect(done).toHaveLength(ran);
  });

  it('steps that show go on while the keys come, in short slices, and the rest waits for the pause', () => {
    const c = fakeClock();
    const steps = new IdleSteps(c.clock);
    const done: string[] = [];
    const work = (function* () {
      // The first shown part ran before the start; three more show, then the work behind them.
      yield SHOWN_NEXT;
      for (let i = 0; i < 3; i++) {
        c.spend(IDLE_SLICE_MS);
        done.push(`shown ${i}`);
        if (i < 2) yield SHOWN_NEXT;
      }
      for (let i = 0; i < 3; i++) {
        yield;
        c.spend(1);
        done.push(`rest ${i}`);
      }
    })();
    work.next();
    steps.start(work, SHOWN_NEXT);
    // A key every 25 ms, while the page offers long slices: each runs one shown part, none of the rest.
    const slices: string[][] = [];
    for (let i = 0; i < 4; i++) {
      c.spend(25);
      c.press();
      const before = done.length;
      c.idle(IDLE_SLICE_MAX_MS);
      slices.push(done.slice(before));
    }
    expect(slices).toEqual([['shown 0'], ['shown 1'], ['shown 2'], []]);
    while (c.queue.length > 0) c.idle();
    expect(done.slice(3)).toEqual(['rest 0', 'rest 1', 'rest 2']);
  });

  it('a step that throws ends the work', () => {
    const c = fakeClock();
    const steps = new IdleSteps(c.clock);
    steps.start(
      (function* () {
        yield;
        throw new Error('broken');
      })(),
    );
    expect(() => c.idle()).toThrow('broken');
    expect([c.queue.length, steps.pending]).toEqual([0, false]);
  });
});

describe('pageClock without idle callbacks', () => {
  it('runs each piece once with the timer slice, in order, and never one cancelled', async () => {
    const clock = pageClock(12);
    const runs: (number | string | undefined)[] = [];
    clock.later((idle) => runs.push(idle));
    const cancel = clock.later(() => runs.push('cancelled'));
    cancel();
    cancel();
    clock.later(() => runs.push('second'));
    // Pieces run in the order they were asked for: once this one has run, so have the others.
    await new Promise<void>((done) => clock.later(() => done()));
    expect(runs).toEqual([12, 'second']);
  });
});

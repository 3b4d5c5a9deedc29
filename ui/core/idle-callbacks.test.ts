import { afterEach, describe, expect, it, vi } from 'vitest';
import { INPUT_QUIET_MS, type IdlePage, installIdleCallbacks, ownIdleCallbacks } from './idle-callbacks';

/** A page without idle callbacks whose frames and timers run when the test says. */
function fakePage() {
  const frames: FrameRequestCallback[] = [];
  const timers: { run: () => void; delay: number }[] = [];
  const page = {
    requestAnimationFrame: (run: FrameRequestCallback) => frames.push(run),
    cancelAnimationFrame: () => {},
    setTimeout: (run: () => void, delay: number) => timers.push({ run, delay }),
  } as unknown as IdlePage;
  return {
    page,
    frames,
    timers,
    /** Draws the frames asked for. */
    frame: () => frames.splice(0).forEach((run) => run(performance.now())),
    /** Runs the timers set, answering their delays. */
    timer: () => timers.splice(0).map(({ run, delay }) => (run(), delay)),
    /** Draws frames as they are asked for until DONE holds. */
    async framesUntil(done: () => boolean) {
      while (!done()) {
        await vi.waitFor(() => expect(frames.length > 0 || done()).toBe(true));
        this.frame();
      }
    },
  };
}

// The stand-in hands over in a posted message after the frame: wait for it to have come.
const settle = () => new Promise((done) => setTimeout(done, 0));

describe('the idle callbacks standing in where the page has none', () => {
  afterEach(() => {
    vi.restoreAllMocks();
  });

  it('runs a callback once a frame is drawn, with the rest of that frame as its deadline', async () => {
    const fake = fakePage();
    installIdleCallbacks(fake.page, () => null);
    const left: number[] = [];
    fake.page.requestIdleCallback((deadline) => left.push(deadline.timeRemaining()));
    await settle();
    expect(left).toEqual([]);
    fake.frame();
    await vi.waitFor(() => expect(left).toHaveLength(1));
    expect(left[0]).toBeGreaterThanOrEqual(0);
    expect(left[0]).toBeLessThanOrEqual(1000 / 60);
    expect(ownIdleCallbacks(fake.page)).toBe(false);
  });

  it('holds callbacks while keys come, and runs them once the keys have paused', async () => {
    const fake = fakePage();
    let key: number | null = performance.now();
    installIdleCallbacks(fake.page, () => key);
    const ran: string[] = [];
    fake.page.requestIdleCallback(() => ran.push('first'), { timeout: 1 });
    fake.page.requestIdleCallback(() => ran.push('second'));
    fake.frame();
    // The keys' pause is waited for on a timer, for as long as it has left to run.
    await vi.waitFor(() => expect(fake.timers).toHaveLength(1));
    expect(ran).toEqual([]);
    expect(fake.timers[0]!.delay).toBeGreaterThan(0);
    expect(fake.timers[0]!.delay).toBeLessThanOrEqual(INPUT_QUIET_MS);
    key = performance.now() - INPUT_QUIET_MS;
    fake.timer();
    fake.frame();
    // What the first period leaves runs in the next ones, in the order asked.
    await fake.framesUntil(() => ran.length === 2);
    expect(ran).toEqual(['first', 'second']);
  });

  it('drops a cancelled callback, and goes on past one that fails', async () => {
    const fake = fakePage();
    installIdleCallbacks(fake.page, () => null);
    const failed = vi.spyOn(console, 'error').mockImplementation(() => {});
    const ran: string[] = [];
    const dropped = fake.page.requestIdleCallback(() => ran.push('cancelled'));
    fake.page.requestIdleCallback(() => {
      throw new Error('broken');
    });
    fake.page.requestIdleCallback(() => ran.push('after'));
    fake.page.cancelIdleCallback(dropped);
    await fake.framesUntil(() => ran.length > 0);
    expect(ran).toEqual(['after']);
    expect(failed).toHaveBeenCalledOnce();
  });

  it("leaves a page's own idle callbacks in place", () => {
    const own = () => 1;
    const page = { ...fakePage().page, requestIdleCallback: own } as unknown as IdlePage;
    installIdleCallbacks(page, () => null);
    expect(page.requestIdleCallback).toBe(own);
    expect(ownIdleCallbacks(page)).toBe(true);
    expect(ownIdleCallbacks({})).toBe(false);
  });
});

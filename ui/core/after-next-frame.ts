/** Runs RUN once the page has had its turn (input, a frame), with that frame's time; answers a cancel. */
export type YieldTo = (run: (frameAt: number) => void) => () => void;

/** The page's part that frames are asked from. */
export type FramePage = Pick<Window, 'requestAnimationFrame' | 'cancelAnimationFrame'>;

/**
 * The next frame, then a posted message: the run comes after that frame is drawn, one a frame,
 * so a frame waits for one run at most (work back to back stretched frames past 20 ms).
 */
export function afterNextFrame(page: FramePage = window): YieldTo {
  const channel = new MessageChannel();
  let next: ((frameAt: number) => void) | null = null;
  let frameAt = 0;
  channel.port1.onmessage = () => {
    const run = next;
    next = null;
    run?.(frameAt);
  };
  return (run) => {
    next = run;
    const frame = page.requestAnimationFrame((at) => {
      frameAt = at;
      channel.port2.postMessage(null);
    });
    return () => {
      page.cancelAnimationFrame(frame);
      if (next === run) next = null;
    };
  };
}

import { vi } from 'vitest';

/** Idle callbacks that run only when the test runs them: each call runs one, and says whether there was one. */
export function heldIdle(): () => boolean {
  const idle: ((deadline: IdleDeadline) => void)[] = [];
  vi.stubGlobal('requestIdleCallback', (run: (deadline: IdleDeadline) => void) => idle.push(run));
  vi.stubGlobal('cancelIdleCallback', () => {});
  return () => {
    const run = idle.shift();
    run?.({ didTimeout: false, timeRemaining: () => 0 });
    return run !== undefined;
  };
}

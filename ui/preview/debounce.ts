/** A trailing-edge debounced function with a way to drop the pending call. */
export interface Debounced<A extends unknown[]> {
  (...args: A): void;
  /** Drops the pending call, if any. */
  cancel(): void;
  /** Makes the pending call now, if any. */
  flush(): void;
}

/**
 * Calls `fn` with the latest arguments once `ms` milliseconds passed without a further call; a
 * function for `ms` is asked at each call.
 */
export function debounce<A extends unknown[]>(
  fn: (...args: A) => void,
  ms: number | (() => number),
): Debounced<A> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  let pending: A | undefined;
  const run = () => {
    const args = pending!;
    // Forgotten before the call, so a call made from inside fn schedules anew.
    timer = undefined;
    pending = undefined;
    fn(...args);
  };
  const debounced = ((...args: A) => {
    if (timer !== undefined) clearTimeout(timer);
    pending = args;
    timer = setTimeout(run, typeof ms === 'number' ? ms : ms());
  }) as Debounced<A>;
  debounced.cancel = () => {
    if (timer !== undefined) clearTimeout(timer);
    timer = undefined;
    pending = undefined;
  };
  debounced.flush = () => {
    if (timer === undefined) return;
    clearTimeout(timer);
    run();
  };
  return debounced;
}

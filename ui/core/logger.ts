/** Three-level console wrapper; debug lines are written only when built with debug on. */
export class Logger {
  /** Whether `logD` writes anything. */
  readonly debug: boolean;

  constructor(debug = false) {
    this.debug = debug;
  }

  /** Debug line on the console's information level, only with debug on. */
  logD(...values: unknown[]): void {
    if (this.debug) console.info(...values);
  }

  /** Warning, always written. */
  logW(...values: unknown[]): void {
    console.warn(...values);
  }

  /** Error, always written. */
  logE(...values: unknown[]): void {
    console.error(...values);
  }
}

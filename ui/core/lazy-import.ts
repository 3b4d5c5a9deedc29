/**
 * A module kept out of the page's first bundle, imported once when first asked for; a failed
 * import is tried again at the next call.
 */
export class LazyImport<T> {
  private value: T | null = null;
  private loading: Promise<T> | null = null;

  constructor(private readonly importer: () => Promise<T>) {}

  /** The module once imported, else null. */
  get current(): T | null {
    return this.value;
  }

  /** Imports the module once and answers it. */
  load(): Promise<T> {
    this.loading ??= this.importer().then(
      (value) => (this.value = value),
      (error: unknown) => {
        this.loading = null;
        throw error;
      },
    );
    return this.loading;
  }
}

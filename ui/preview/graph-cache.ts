/** Most entries the rendered-output cache holds. */
export const GRAPH_CACHE_LIMIT = 200;

/** Rendered math and diagrams by key; storing refreshes a key, the oldest stored entry goes first. */
export class GraphCache {
  private readonly entries = new Map<string, string>();

  /** The cached output, without changing the order. */
  get(key: string): string | undefined {
    return this.entries.get(key);
  }

  /** Stores the output as the newest entry, dropping the oldest beyond the limit. */
  set(key: string, value: string): void {
    this.entries.delete(key);
    this.entries.set(key, value);
    if (this.entries.size > GRAPH_CACHE_LIMIT) {
      const oldest = this.entries.keys().next().value as string;
      this.entries.delete(oldest);
    }
  }

  /** Forgets everything. */
  clear(): void {
    this.entries.clear();
  }
}

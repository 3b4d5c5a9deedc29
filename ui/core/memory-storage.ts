import type { StorageLike } from './storage';

/** `StorageLike` kept in a private map; nothing outlives the page. */
export class MemoryStorage implements StorageLike {
  private readonly values: Map<string, string>;

  constructor(initial: Iterable<readonly [string, string]> | Record<string, string> = []) {
    const entries = Symbol.iterator in initial ? initial : Object.entries(initial);
    this.values = new Map(entries as Iterable<[string, string]>);
  }

  /** The stored text, or null. */
  getItem(key: string): string | null {
    return this.values.get(key) ?? null;
  }

  /** Stores the text. */
  setItem(key: string, value: string): void {
    this.values.set(key, value);
  }
}

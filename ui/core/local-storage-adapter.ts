import type { StorageLike } from './storage';

/** `StorageLike` over the web view's local storage: a failing read gives null, a failing write is dropped. */
export class LocalStorageAdapter implements StorageLike {
  private readonly storage: Storage;

  constructor(storage: Storage = globalThis.localStorage) {
    this.storage = storage;
  }

  /** The stored text, or null when absent or when the storage throws. */
  getItem(key: string): string | null {
    try {
      return this.storage.getItem(key);
    } catch {
      return null;
    }
  }

  /** Stores the text; a full or disabled storage drops it silently. */
  setItem(key: string, value: string): void {
    try {
      this.storage.setItem(key, value);
    } catch {
      // Layout values are a convenience; losing one must not break the editor.
    }
  }
}

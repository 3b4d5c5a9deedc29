import { LocalStorageAdapter } from './local-storage-adapter';
import { MemoryStorage } from './memory-storage';

/** Text key-value store for the window-layout values. */
export interface StorageLike {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

/** The web view's local storage, or memory where the page has none or reaching it throws. */
export function defaultStorage(): StorageLike {
  let storage: Storage | undefined;
  try {
    // Reaching the property itself throws where storage is disabled for the origin.
    storage = globalThis.localStorage;
  } catch {
    storage = undefined;
  }
  return storage ? new LocalStorageAdapter(storage) : new MemoryStorage();
}

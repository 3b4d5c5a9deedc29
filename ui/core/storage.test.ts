// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { LocalStorageAdapter } from './local-storage-adapter';
import { MemoryStorage } from './memory-storage';
import { defaultStorage } from './storage';

const throwing = {
  getItem: () => {
    throw new Error('denied');
  },
  setItem: () => {
    throw new Error('quota');
  },
} as unknown as Storage;

afterEach(() => {
  vi.unstubAllGlobals();
  localStorage.clear();
});

describe('storage adapters', () => {
  it('MemoryStorage starts from its entries and answers null for the rest', () => {
    const s = new MemoryStorage({ 'dreva-editor-split': '0.4' });
    s.setItem('dreva-sidebar-width', '250');
    expect([s.getItem('dreva-editor-split'), s.getItem('dreva-sidebar-width'), s.getItem('x')]).toEqual([
      '0.4',
      '250',
      null,
    ]);
  });

  it('a local storage that throws on every call reads null and drops writes', () => {
    const s = new LocalStorageAdapter(throwing);
    expect(() => s.setItem('dreva-editor-split', '0.3')).not.toThrow();
    expect(s.getItem('dreva-editor-split')).toBeNull();
  });

  it('defaultStorage uses the page local storage when there is one', () => {
    const s = defaultStorage();
    expect(s).toBeInstanceOf(LocalStorageAdapter);
    s.setItem('dreva-sidebar-width', '280');
    expect(localStorage.getItem('dreva-sidebar-width')).toBe('280');
  });

  it('defaultStorage keeps an adapter over a local storage whose calls throw', () => {
    vi.stubGlobal('localStorage', throwing);
    const s = defaultStorage();
    expect(s).toBeInstanceOf(LocalStorageAdapter);
    expect(s.getItem('a')).toBeNull();
  });

  it.each([
    ['there is none', () => vi.stubGlobal('localStorage', undefined)],
    [
      'reaching it throws',
      () =>
        Object.defineProperty(globalThis, 'localStorage', {
          configurable: true,
          get() {
            throw new Error('SecurityError');
          },
        }),
    ],
  ])('defaultStorage falls back to memory when %s', (_case, arrange) => {
    const saved = Object.getOwnPropertyDescriptor(globalThis, 'localStorage');
    arrange();
    try {
      const s = defaultStorage();
      expect(s).toBeInstanceOf(MemoryStorage);
      s.setItem('k', 'v');
      expect(s.getItem('k')).toBe('v');
    } finally {
      if (saved) Object.defineProperty(globalThis, 'localStorage', saved);
    }
  });
});

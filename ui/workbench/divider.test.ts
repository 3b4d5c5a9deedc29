// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from 'vitest';
import { EventBus } from '../core/event-bus';
import type { BusEvents } from '../core/events';
import { MemoryStorage } from '../core/memory-storage';
import { Divider, SPLIT_STORAGE_KEY } from './divider';
import { SIDEBAR_WIDTH_STORAGE_KEY, SidebarResizer } from './sidebar-resizer';

function body() {
  const row = document.body.appendChild(document.createElement('div'));
  row.className = 'dreva-body';
  row.innerHTML =
    '<div class="dreva-sidebar"></div><div class="dreva-sidebar-resizer"></div><div class="dreva-divider"></div>';
  return {
    row,
    sidebar: row.querySelector<HTMLElement>('.dreva-sidebar')!,
    resizer: row.querySelector<HTMLElement>('.dreva-sidebar-resizer')!,
    divider: row.querySelector<HTMLElement>('.dreva-divider')!,
  };
}

function storageWith(key: string, value: string | null) {
  const storage = new MemoryStorage();
  if (value !== null) storage.setItem(key, value);
  return storage;
}

afterEach(() => document.body.replaceChildren());

describe('Divider', () => {
  it.each<[string | null, number, string, string, string]>([
    [null, 0.5, '5000', '5000', '50'],
    ['abc', 0.5, '5000', '5000', '50'],
    ['Infinity', 0.5, '5000', '5000', '50'],
    ['0.9', 0.85, '8500', '1500', '85'],
    ['0.1', 0.15, '1500', '8500', '15'],
    [' 0.3px', 0.3, '3000', '7000', '30'],
    ['0.33335', 0.33335, '3334', '6667', '33'],
  ])(
    'stored %j gives share %d, weights %s/%s and aria-valuenow %s',
    (stored, share, editor, preview, now) => {
      const { row, divider } = body();
      const d = new Divider(divider, new EventBus(), storageWith(SPLIT_STORAGE_KEY, stored));
      expect(d.getSplit()).toBe(share);
      expect(row.style.getPropertyValue('--dreva-editor-ratio')).toBe(editor);
      expect(row.style.getPropertyValue('--dreva-preview-ratio')).toBe(preview);
      expect(divider.getAttribute('aria-valuenow')).toBe(now);
      expect(
        ['role', 'aria-orientation', 'aria-valuemin', 'aria-valuemax'].map((a) => divider.getAttribute(a)),
      ).toEqual(['separator', 'vertical', '15', '85']);
      expect(row.className).toBe('dreva-body dreva-body--split');
    },
  );

  it('fails without a parent element', () => {
    expect(() => new Divider(document.createElement('div'), new EventBus(), new MemoryStorage())).toThrow(
      'Divider 必须挂载在有效的 DOM 树中',
    );
  });

  it('layout changes: one event per change, the mode class, is-disabled and the weights', () => {
    const { row, divider } = body();
    const bus = new EventBus();
    const events: BusEvents['editor:layout'][] = [];
    bus.on('editor:layout', (e) => events.push(e));
    const storage = new MemoryStorage();
    const d = new Divider(divider, bus, storage);
    d.setLayout('split');
    expect(events).toEqual([]);
    d.setLayout('preview');
    expect(events).toEqual([{ mode: 'preview', prev: 'split' }]);
    expect(row.className).toBe('dreva-body dreva-body--preview');
    expect(divider.classList.contains('is-disabled')).toBe(true);
    expect(row.style.getPropertyValue('--dreva-editor-ratio')).toBe('');
    expect(row.style.getPropertyValue('--dreva-preview-ratio')).toBe('');
    d.setLayout('edit');
    d.setSplit(0.7);
    expect(row.style.getPropertyValue('--dreva-editor-ratio')).toBe('');
    expect(divider.getAttribute('aria-valuenow')).toBe('50');
    d.setLayout('split');
    expect(row.className).toBe('dreva-body dreva-body--split');
    expect(divider.classList.contains('is-disabled')).toBe(false);
    expect(row.style.getPropertyValue('--dreva-editor-ratio')).toBe('7000');
    expect(row.style.getPropertyValue('--dreva-preview-ratio')).toBe('3000');
    expect(storage.getItem(SPLIT_STORAGE_KEY)).toBeNull();
    expect(events.map((e) => e.mode)).toEqual(['preview', 'edit', 'split']);
  });

  it('an unknown mode (a hand-edited setting) counts as split', () => {
    const { row, divider } = body();
    const bus = new EventBus();
    const events: BusEvents['editor:layout'][] = [];
    bus.on('editor:layout', (e) => events.push(e));
    const d = new Divider(divider, bus, new MemoryStorage());
    d.setLayout('edit');
    d.setLayout('columns');
    expect(d.getLayout()).toBe('split');
    expect(row.className).toBe('dreva-body dreva-body--split');
    expect(events).toEqual([
      { mode: 'edit', prev: 'split' },
      { mode: 'split', prev: 'edit' },
    ]);
  });
});

describe('SidebarResizer', () => {
  it.each<[string | null, number | undefined, number, string, string]>([
    [null, undefined, 300, '300px', '160'],
    ['100', undefined, 160, '160px', '160'],
    ['1000', undefined, 300, '300px', '160'],
    ['243.5', undefined, 243.5, '244px', '160'],
    ['abc', 280, 280, '280px', '160'],
    ['200', 120, 120, '120px', '120'],
  ])('stored %j with maximum %j gives %d (%s), aria-valuemin %s', (stored, max, width, property, min) => {
    const { sidebar, resizer } = body();
    const storage = storageWith(SIDEBAR_WIDTH_STORAGE_KEY, stored);
    const r = new SidebarResizer(resizer, sidebar, storage, max);
    expect(r.getWidth()).toBe(width);
    expect(sidebar.style.getPropertyValue('--dreva-sidebar-width')).toBe(property);
    expect(resizer.getAttribute('aria-valuenow')).toBe(property.slice(0, -2));
    expect(resizer.getAttribute('aria-valuemin')).toBe(min);
    expect(resizer.getAttribute('aria-valuemax')).toBe(String(max ?? 300));
    // Applying never writes: the stored text stays as it was until a drag ends.
    expect(storage.getItem(SIDEBAR_WIDTH_STORAGE_KEY)).toBe(stored);
    r.setWidth(10);
    expect(r.getWidth()).toBe(Math.min(160, max ?? 300));
  });
});

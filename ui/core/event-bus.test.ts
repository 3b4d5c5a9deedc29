import { describe, expect, it, vi } from 'vitest';
import { EventBus } from './event-bus';
import { Logger } from './logger';

const CHANGE = 'editor:change';
const payload = { markdown: 'x' };

describe('EventBus emission', () => {
  it('calls listeners in subscription order with the same payload, once per distinct function', () => {
    const bus = new EventBus();
    const seen: string[] = [];
    const a = (p: object) => seen.push('a' + (p === payload));
    bus.on(CHANGE, a);
    bus.on(CHANGE, () => seen.push('b'));
    bus.on(CHANGE, a);
    bus.emit(CHANGE, payload);
    expect(seen).toEqual(['atrue', 'b']);
    bus.off(CHANGE, a);
    bus.emit(CHANGE, payload);
    expect(seen).toEqual(['atrue', 'b', 'b']);
  });

  it('works on a copy: removal and addition during an emission take effect at the next one', () => {
    const bus = new EventBus();
    const seen: string[] = [];
    const late = () => seen.push('late');
    const added = () => seen.push('added');
    bus.on(CHANGE, () => {
      seen.push('first');
      bus.off(CHANGE, late);
      bus.on(CHANGE, added);
    });
    bus.on(CHANGE, late);
    bus.emit(CHANGE, payload);
    expect(seen).toEqual(['first', 'late']);
    seen.length = 0;
    bus.emit(CHANGE, payload);
    expect(seen).toEqual(['first', 'added']);
  });

  it('runs a nested emission to its end before the outer one goes on', () => {
    const bus = new EventBus();
    const seen: string[] = [];
    bus.on(CHANGE, () => {
      seen.push('change');
      bus.emit('editor:command', { command: 'bold' });
    });
    bus.on('editor:command', () => seen.push('command'));
    bus.on(CHANGE, () => seen.push('change 2'));
    bus.emit(CHANGE, payload);
    expect(seen).toEqual(['change', 'command', 'change 2']);
  });

  it('lets a throwing listener stop the emission and reach the emitter', () => {
    const bus = new EventBus();
    const after = vi.fn();
    bus.on(CHANGE, () => {
      throw new Error('boom');
    });
    bus.on(CHANGE, after);
    expect(() => bus.emit(CHANGE, payload)).toThrow('boom');
    expect(after).not.toHaveBeenCalled();
  });

  it('counts listeners, zero for unused names and after removal; clear drops them all', () => {
    const bus = new EventBus();
    expect(bus.listenerCount(CHANGE)).toBe(0);
    const off = bus.on(CHANGE, () => {});
    bus.on('theme:ld', () => {});
    expect(bus.listenerCount(CHANGE)).toBe(1);
    off();
    expect(bus.listenerCount(CHANGE)).toBe(0);
    bus.emit(CHANGE, payload);
    bus.clear();
    expect(bus.listenerCount('theme:ld')).toBe(0);
  });
});

describe('EventBus once', () => {
  it('fires once and is not re-entered when it emits the same event', () => {
    const bus = new EventBus();
    const calls = vi.fn(() => bus.emit(CHANGE, payload));
    bus.once(CHANGE, calls);
    bus.emit(CHANGE, payload);
    bus.emit(CHANGE, payload);
    expect(calls).toHaveBeenCalledTimes(1);
  });

  it('fires once when an earlier listener re-enters the event before the outer round reaches it', () => {
    const bus = new EventBus();
    let depth = 0;
    bus.on(CHANGE, () => {
      if (depth++ === 0) bus.emit(CHANGE, payload);
    });
    const calls = vi.fn();
    bus.once(CHANGE, calls);
    bus.emit(CHANGE, payload);
    expect(calls).toHaveBeenCalledTimes(1);
  });

  it('is removed only through the function it returned', () => {
    const bus = new EventBus();
    const calls = vi.fn();
    const off = bus.once(CHANGE, calls);
    bus.off(CHANGE, calls);
    expect(bus.listenerCount(CHANGE)).toBe(1);
    off();
    bus.emit(CHANGE, payload);
    expect(calls).not.toHaveBeenCalled();
  });
});

describe('EventBus debug lines', () => {
  it.each([
    { busDebug: false, loggerDebug: true, lines: 0 },
    { busDebug: true, loggerDebug: false, lines: 0 },
    { busDebug: true, loggerDebug: true, lines: 3 },
  ])('bus debug $busDebug, logger debug $loggerDebug: $lines lines', ({ busDebug, loggerDebug, lines }) => {
    const info = vi.spyOn(console, 'info').mockImplementation(() => {});
    const bus = new EventBus(busDebug, '[dreva]', new Logger(loggerDebug));
    const off = bus.on(CHANGE, () => {});
    bus.emit(CHANGE, payload);
    off();
    expect(info).toHaveBeenCalledTimes(lines);
    if (lines) {
      expect(info.mock.calls.map((c) => c.slice(0, 2))).toEqual([
        ['[dreva]', 'event:on'],
        ['[dreva]', 'event:emit'],
        ['[dreva]', 'event:off'],
      ]);
      expect(info.mock.calls[1]).toEqual(['[dreva]', 'event:emit', CHANGE, payload]);
    }
    info.mockRestore();
  });
});

// @vitest-environment happy-dom
import { describe, expect, it, vi } from 'vitest';
import { EventBus } from '../core/event-bus';
import { Logger } from '../core/logger';
import { CommandBridge } from './command-bridge';
import { CommandRegistry } from './registry';
import { markedText, markedView } from './testing/marked-doc';

describe('CommandBridge', () => {
  it('runs each command event on the current view until destroyed', () => {
    const bus = new EventBus();
    let view = markedView('a‸');
    const bridge = new CommandBridge(
      new CommandRegistry(),
      bus,
      undefined,
      new Logger(),
      () => view,
      () => null,
    );
    bus.emit('editor:command', { command: 'bold' });
    expect(markedText(view)).toBe('a**⟨文本⟩**');
    // The view is fetched anew for every event.
    const first = view;
    view = markedView('b‸');
    bus.emit('editor:command', { command: 'insertText', payload: 'x' });
    expect(markedText(view)).toBe('b‸x');
    bridge.destroy();
    bus.emit('editor:command', { command: 'italic' });
    expect(markedText(view)).toBe('b‸x');
    first.destroy();
    view.destroy();
  });

  it('logs a command whose promise rejects', async () => {
    const bus = new EventBus();
    const logger = new Logger();
    const logE = vi.spyOn(logger, 'logE').mockImplementation(() => {});
    const failing = { execute: () => Promise.reject(new Error('boom')) };
    const registry = new CommandRegistry([{ rows: [['failingForTest', failing]] }]);
    const view = markedView('‸');
    new CommandBridge(
      registry,
      bus,
      undefined,
      logger,
      () => view,
      () => null,
    );
    bus.emit('editor:command', { command: 'failingForTest' });
    await vi.waitFor(() => expect(logE).toHaveBeenCalledOnce());
    expect(String(logE.mock.calls[0])).toContain('boom');
  });
});

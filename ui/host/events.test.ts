import { afterEach, describe, expect, it } from 'vitest';
import { listen } from './events';
import { FakeHost } from './fake-host';
import { setHostTransport } from './invoke';

describe('listen', () => {
  afterEach(() => setHostTransport(null));

  it('delivers the named event to its handler until unlisten', async () => {
    const host = new FakeHost();
    setHostTransport(host.transport);
    const drops: unknown[] = [];
    const stop = await listen<{ paths: string[] }>('window-drag-drop', (e) => drops.push(e.payload));
    host.emit('window-drag-enter', {});
    host.emit('window-drag-drop', { paths: ['/a.md'] });
    await stop();
    host.emit('window-drag-drop', { paths: ['/b.md'] });
    expect(drops).toEqual([{ paths: ['/a.md'] }]);
    expect(host.commandNames()).toEqual(['event_listen', 'event_unlisten']);
  });
});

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
    const stop = await listen('window-drag-drop', (e) => drops.push(e.payload));
    host.emit('window-drag-enter', { paths: ['/a.md'], position: { x: 1, y: 2 } });
    host.emit('window-drag-drop', { paths: ['/a.md'], position: { x: 1, y: 2 } });
    await stop();
    host.emit('window-drag-drop', { paths: ['/b.md'], position: { x: 3, y: 4 } });
    expect(drops).toEqual([{ paths: ['/a.md'], position: { x: 1, y: 2 } }]);
    expect(host.commandNames()).toEqual(['event_listen', 'event_unlisten']);
  });
});

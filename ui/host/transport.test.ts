import { describe, expect, it } from 'vitest';
import { Channel } from './channel';
import { ARGS_HEADER, ipcUrl, RealTransport, TOKEN_HEADER, type PageBridge } from './transport';

interface Sent {
  url: string;
  init: RequestInit;
}

function setUp(answer: Response | (() => Response)) {
  let dispatcher: ((m: string) => void) | null = null;
  const bridge: PageBridge = { token: 'tok', path: '/__ipc/', setDispatcher: (fn) => (dispatcher = fn) };
  const sent: Sent[] = [];
  const send = (async (url: string, init: RequestInit) => {
    sent.push({ url, init });
    return typeof answer === 'function' ? answer() : answer;
  }) as unknown as typeof fetch;
  const real = new RealTransport(bridge, send);
  return { real, sent, deliver: (m: unknown) => dispatcher!(JSON.stringify(m)) };
}

const json = (value: unknown) =>
  new Response(JSON.stringify(value), { headers: { 'Content-Type': 'application/json' } });

describe('RealTransport', () => {
  it("calls on the page's own origin, whatever the page's <base> says", () => {
    expect(ipcUrl('/__ipc/x', { location: { href: 'dreva://app/index.html' } })).toBe('dreva://app/__ipc/x');
    expect(ipcUrl('/__ipc/x', {})).toBe('/__ipc/x');
  });

  it('posts JSON with the token and resolves with the JSON answer', async () => {
    const { real, sent } = setUp(json(['a.md']));
    await expect(real.transport('get_startup_files', {})).resolves.toEqual(['a.md']);
    expect(sent[0].url).toBe('/__ipc/get_startup_files');
    expect(sent[0].init.method).toBe('POST');
    expect((sent[0].init.headers as Record<string, string>)[TOKEN_HEADER]).toBe('tok');
    expect(sent[0].init.body).toBe('{}');
  });

  it('sends `data` bytes as the raw body with the rest of the record in a header', async () => {
    const { real, sent } = setUp(json(null));
    const data = new Uint8Array([0, 255, 10]);
    await real.transport('fs_write_file', { path: '/tmp/é x.md', data, options: { append: true } });
    const headers = sent[0].init.headers as Record<string, string>;
    expect(sent[0].init.body).toBe(data);
    expect(headers['Content-Type']).toBe('application/octet-stream');
    expect(JSON.parse(decodeURIComponent(headers[ARGS_HEADER]))).toEqual({
      path: '/tmp/é x.md',
      options: { append: true },
    });
  });

  it('answers raw bytes as a Uint8Array and rejects failures with the plain text', async () => {
    const bytes = setUp(
      new Response(new Uint8Array([1, 2]), { headers: { 'Content-Type': 'application/octet-stream' } }),
    );
    await expect(bytes.real.transport('fs_read_file', { path: '/x' })).resolves.toEqual(
      new Uint8Array([1, 2]),
    );
    const failed = setUp(new Response('Command foo not allowed by ACL', { status: 400 }));
    await expect(failed.real.transport('foo', {})).rejects.toBe('Command foo not allowed by ACL');
  });

  it('sends a channel as its id and routes host messages to it until the host closes it', async () => {
    const { real, sent, deliver } = setUp(() => json(7));
    const got: unknown[] = [];
    const channel = new Channel((p) => got.push(p));
    await real.transport('event_listen', { event: 'window-drag-drop', handler: channel });
    expect(JSON.parse(sent[0].init.body as string)).toEqual({
      event: 'window-drag-drop',
      handler: channel.id,
    });
    deliver({ id: channel.id, payload: { paths: ['/a'] } });
    deliver({ id: channel.id + 100, payload: 'nobody' });
    deliver({ id: channel.id, close: true });
    deliver({ id: channel.id, payload: 'late' });
    expect(got).toEqual([{ paths: ['/a'] }]);
    expect(channel.closed).toBe(true);
    expect(real.openChannels).toBe(0);
  });
});

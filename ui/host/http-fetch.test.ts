import { afterEach, describe, expect, it } from 'vitest';
import { hostFetch, isAbortError } from './http-fetch';
import { setHostTransport, type HostTransport } from './invoke';

const REQUEST = 7;
const BODY = 8;

interface Pending {
  resolve: (value: unknown) => void;
  reject: (reason: unknown) => void;
}

/** A host HTTP service over scripted chunks; a step left unscripted stays pending until cancelled. */
class ScriptedHttp {
  readonly calls: [string, Record<string, unknown>][] = [];
  status = 200;
  holdSend = false;
  readonly chunks: Uint8Array[] = [];
  ended = false;
  private send: Pending | null = null;
  private read: Pending | null = null;
  private readonly waits: { command: string; resolve: () => void }[] = [];

  readonly transport: HostTransport = (command, args) => {
    this.calls.push([command, args]);
    for (const w of this.waits.filter((w) => w.command === command)) w.resolve();
    switch (command) {
      case 'http_fetch':
        return Promise.resolve(REQUEST);
      case 'http_fetch_send':
        if (this.holdSend) return new Promise((resolve, reject) => (this.send = { resolve, reject }));
        return Promise.resolve({ status: this.status, statusText: '', url: '', headers: [], rid: BODY });
      case 'http_fetch_read_body': {
        const next = this.chunks.shift();
        if (next) return Promise.resolve(next);
        if (this.ended) return Promise.resolve(new Uint8Array());
        return new Promise((resolve, reject) => (this.read = { resolve, reject }));
      }
      case 'http_fetch_cancel':
        this.send?.reject('request cancelled');
        return Promise.resolve(null);
      case 'http_fetch_cancel_body':
        this.read?.reject('response body cancelled');
        return Promise.resolve(null);
    }
    return Promise.reject(`Command ${command} not allowed by ACL`);
  };

  /** Resolves once the command has been called. */
  called(command: string): Promise<void> {
    if (this.names().includes(command)) return Promise.resolve();
    return new Promise((resolve) => this.waits.push({ command, resolve }));
  }

  names(): string[] {
    return this.calls.map(([name]) => name);
  }

  failRead(text: string): void {
    this.read?.reject(text);
  }
}

function installed(): ScriptedHttp {
  const host = new ScriptedHttp();
  setHostTransport(host.transport);
  return host;
}

afterEach(() => setHostTransport(null));

const init = (signal = new AbortController().signal) => ({
  method: 'POST',
  headers: [['Content-Type', 'application/json']] as [string, string][],
  body: '{"a":"é"}',
  signal,
});

describe('hostFetch', () => {
  it('builds the request with the UTF-8 body, sends it, and reads the body only as it is asked for', async () => {
    const host = installed();
    host.chunks.push(new Uint8Array([104, 105]), new Uint8Array([33]));
    host.ended = true;
    const response = await hostFetch('https://api.test/v1', init());
    expect(host.calls.slice(0, 2)).toEqual([
      [
        'http_fetch',
        {
          method: 'POST',
          url: 'https://api.test/v1',
          headers: [['Content-Type', 'application/json']],
          body: [123, 34, 97, 34, 58, 34, 195, 169, 34, 125],
        },
      ],
      ['http_fetch_send', { rid: REQUEST }],
    ]);
    expect(host.names()).not.toContain('http_fetch_read_body');
    expect(response.status).toBe(200);
    await expect(response.text()).resolves.toBe('hi!');
    expect(host.names().filter((n) => n === 'http_fetch_read_body')).toHaveLength(3);
  });

  it('gives no body for a 204 and releases the host body', async () => {
    const host = installed();
    host.status = 204;
    const response = await hostFetch('https://api.test/v1', init());
    expect(response.body).toBeNull();
    await expect(response.text()).resolves.toBe('');
    expect(host.calls.at(-1)).toEqual(['http_fetch_cancel_body', { rid: BODY }]);
  });

  it('passes the host text of a refused request on', async () => {
    setHostTransport((command) =>
      command === 'http_fetch'
        ? Promise.reject('url not allowed on the configured scope: http://a.test/')
        : Promise.resolve(null),
    );
    await expect(hostFetch('http://a.test/', init())).rejects.toBe(
      'url not allowed on the configured scope: http://a.test/',
    );
  });

  it('sends nothing once the signal has fired', async () => {
    const host = installed();
    const controller = new AbortController();
    controller.abort();
    const failure = await hostFetch('https://api.test/v1', init(controller.signal)).catch((e: unknown) => e);
    expect([isAbortError(failure), host.calls]).toEqual([true, []]);
  });

  it('cancels the request when the signal fires while it is sent', async () => {
    const host = installed();
    host.holdSend = true;
    const controller = new AbortController();
    const pending = hostFetch('https://api.test/v1', init(controller.signal)).catch((e: unknown) => e);
    await host.called('http_fetch_send');
    controller.abort();
    expect(isAbortError(await pending)).toBe(true);
    expect(host.calls.at(-1)).toEqual(['http_fetch_cancel', { rid: REQUEST }]);
  });

  it('cancels the body when the signal fires during a read; a failed read without abort carries the host text', async () => {
    const host = installed();
    const controller = new AbortController();
    const response = await hostFetch('https://api.test/v1', init(controller.signal));
    const reader = response.body!.getReader();
    const read = reader.read().catch((e: unknown) => e);
    await host.called('http_fetch_read_body');
    controller.abort();
    expect(isAbortError(await read)).toBe(true);
    expect(host.calls.at(-1)).toEqual(['http_fetch_cancel_body', { rid: BODY }]);

    const again = installed();
    const broken = (await hostFetch('https://api.test/v1', init())).body!.getReader();
    const failed = broken.read().catch((e: unknown) => e);
    await again.called('http_fetch_read_body');
    again.failRead('error reading response body: reset');
    await expect(failed).resolves.toBe('error reading response body: reset');
  });
});

// The client against a real streaming server on the loopback, through Node's fetch.
import { createServer, type IncomingMessage, type Server, type ServerResponse } from 'node:http';
import type { AddressInfo } from 'node:net';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { defaultSettings } from '../settings/settings-schema';
import { AiClient, isAbortError } from './ai-client';

type Step = string | Uint8Array | (() => Promise<unknown>);

interface Received {
  headers: IncomingMessage['headers'];
  body: string;
}

let server: Server;
let endpoint: string;
// What the next request is answered with; every test sets it.
let answer: (res: ServerResponse) => Promise<void>;
const received: Received[] = [];

beforeAll(async () => {
  server = createServer((req, res) => {
    const parts: Buffer[] = [];
    req.on('data', (part: Buffer) => parts.push(part));
    req.on('end', () => {
      received.push({ headers: req.headers, body: Buffer.concat(parts).toString('utf8') });
      void answer(res);
    });
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  endpoint = `http://127.0.0.1:${(server.address() as AddressInfo).port}/v1/chat/completions`;
});

afterAll(async () => {
  server.closeAllConnections();
  await new Promise((resolve) => server.close(resolve));
});

/** Answers an event stream written step by step; a function step holds the stream until it settles. */
function eventStream(steps: Step[]) {
  return async (res: ServerResponse) => {
    res.writeHead(200, { 'Content-Type': 'text/event-stream' });
    for (const step of steps) {
      if (typeof step === 'function') await step();
      else res.write(step);
    }
    res.end();
  };
}

function status(code: number, body: string) {
  return (res: ServerResponse) => {
    res.writeHead(code, { 'Content-Type': 'application/json' });
    res.end(body);
    return Promise.resolve();
  };
}

const delta = (d: Record<string, unknown>, end = '\n') =>
  `data: ${JSON.stringify({ choices: [{ delta: d }] })}${end}`;

function client(values: Record<string, unknown> = {}) {
  const all: Record<string, unknown> = {
    ...defaultSettings,
    'ai.enabled': true,
    'ai.provider': 'custom',
    'ai.endpoint': endpoint,
    'ai.model': 'm',
    ...values,
  };
  return new AiClient({ getItem: (key) => all[key] }, fetch);
}

/** The pieces `onStream` received, and a wait for the n-th one. */
function recorder() {
  const pieces: [string | undefined, string | undefined][] = [];
  const waiting: { count: number; resolve: () => void }[] = [];
  const onStream = (content: string | undefined, reasoning: string | undefined) => {
    pieces.push([content, reasoning]);
    for (const w of waiting.filter((w) => pieces.length >= w.count)) w.resolve();
  };
  const until = (count: number) =>
    new Promise<void>((resolve) => (pieces.length >= count ? resolve() : waiting.push({ count, resolve })));
  return { pieces, onStream, until };
}

const run = (c: AiClient, onStream = recorder().onStream, signal = new AbortController().signal) =>
  c.request('polish', '正文\n', undefined, onStream, signal);

describe('AiClient over a loopback server', () => {
  it('hands each delta on as its line arrives, lines and characters split between chunks, CRLF ends', async () => {
    const seen = recorder();
    const second = new TextEncoder().encode(delta({ content: '中文', reasoning: '想' }, '\r\n'));
    const cut = second.indexOf(0xe4) + 1; // inside the first byte sequence of 中
    answer = eventStream([
      ': keep-alive\r\n',
      'event: message\r\n',
      delta({ content: '前' }, '\r\n'),
      second.slice(0, cut),
      // A client that waits for the end of the body before reading never gets past here.
      () => seen.until(1),
      second.slice(cut),
      'data: [DONE]\r\n',
    ]);
    await expect(run(client(), seen.onStream)).resolves.toBe('前中文');
    expect(seen.pieces).toEqual([
      ['前', undefined],
      ['中文', '想'],
    ]);
  });

  it('puts the body on the wire byte for byte, with the Authorization header only when there is a key', async () => {
    answer = eventStream([delta({ content: 'ok' })]);
    received.length = 0;
    await run(client({ 'ai.temperature': 0.7, 'ai.prompt.polish': 'S' }));
    await run(client({ 'ai.apiKey': 'k-1', 'ai.thinking': true }));
    expect(received[0]!.body).toBe(
      '{"chat_template_kwargs":{"enable_thinking":false},"reasoning":{"enabled":false},"model":"m",' +
        '"messages":[{"role":"system","content":"S"},{"role":"user","content":"请润色以下 Markdown：\\n\\n正文\\n"}],' +
        '"temperature":0.7,"stream":true}',
    );
    expect(received[0]!.headers['content-type']).toBe('application/json');
    expect(received[0]!.headers).not.toHaveProperty('authorization');
    expect(received[1]!.headers.authorization).toBe('Bearer k-1');
    expect(JSON.parse(received[1]!.body)).not.toHaveProperty('reasoning');
  });

  it.each([
    [
      'an error payload',
      eventStream([delta({ content: 'a' }), 'data: {"error":{"message":"rate limited"}}\n']),
      '响应错误: rate limited\n原始响应: {"error":{"message":"rate limited"}}',
    ],
    [
      'a 401 with a long body',
      status(401, 'e'.repeat(600)),
      `响应错误 HTTP 401\n原始响应: ${'e'.repeat(500)}`,
    ],
    ['a 500 without a body', status(500, ''), '响应错误 HTTP 500'],
    ['a 204', status(204, ''), '响应错误: 流式响应缺少 body'],
    [
      'a stream of reasoning only',
      eventStream([delta({ reasoning_content: 'r' }), 'data: [DONE]\n']),
      '响应错误: 缺少内容',
    ],
  ])('fails on %s', async (_name, respond, message) => {
    answer = respond;
    await expect(run(client())).rejects.toThrow(new Error(message));
  });

  it('reports a refused connection as a transport failure', async () => {
    const closed = createServer();
    await new Promise<void>((resolve) => closed.listen(0, '127.0.0.1', resolve));
    const port = (closed.address() as AddressInfo).port;
    await new Promise((resolve) => closed.close(resolve));
    await expect(run(client({ 'ai.endpoint': `http://127.0.0.1:${port}/v1` }))).rejects.toThrow(
      /^网络连接失败: /,
    );
  });

  it('cancels on abort after the first delta: the server sees the connection close', async () => {
    const controller = new AbortController();
    let socketClosed!: Promise<void>;
    answer = (res) => {
      socketClosed = new Promise((resolve) => res.on('close', resolve));
      res.writeHead(200, { 'Content-Type': 'text/event-stream' });
      res.write(delta({ content: 'first' }));
      return Promise.resolve();
    };
    const failure = await run(client(), () => controller.abort(), controller.signal).catch((e: unknown) => e);
    expect(isAbortError(failure)).toBe(true);
    expect((failure as Error).message).not.toMatch(/^网络连接失败/);
    await socketClosed;
  });
});

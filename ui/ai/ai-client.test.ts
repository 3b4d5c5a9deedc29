import { describe, expect, it } from 'vitest';
import { defaultSettings } from '../settings/settings-schema';
import type { HttpFetch, HttpFetchInit, HttpFetchResponse } from '../host/http-fetch';
import { AiClient, consumeStream, isAbortError, stripModelFences } from './ai-client';
import { aiDefaultTemperatures, aiSystemPrompts, genericSystemPrompt, type AiAction } from './prompts';
import { providerPreset, thinkingOffFallback } from './provider-presets';

type Values = Record<string, unknown>;

function settings(values: Values) {
  return {
    getItem: (key: string) =>
      Object.hasOwn(values, key) ? values[key] : (defaultSettings as Record<string, unknown>)[key],
  };
}

const encoder = new TextEncoder();

/** A response whose body delivers the chunks in order. */
function streamed(chunks: (string | Uint8Array)[], status = 200): HttpFetchResponse {
  const queue = chunks.map((c) => (typeof c === 'string' ? encoder.encode(c) : c));
  const body = new ReadableStream<Uint8Array>({
    pull(controller) {
      const next = queue.shift();
      if (next) controller.enqueue(next);
      else controller.close();
    },
  });
  return { status, body, text: () => new Response(body).text() };
}

const delta = (d: Values) => `data: ${JSON.stringify({ choices: [{ delta: d }] })}\n`;

/** A fetch that records its calls and answers with the given response. */
function recording(answer: () => HttpFetchResponse | Promise<HttpFetchResponse>) {
  const calls: { url: string; init: HttpFetchInit }[] = [];
  const fetch: HttpFetch = (url, init) => {
    calls.push({ url, init });
    return Promise.resolve(answer());
  };
  return { calls, fetch };
}

const enabled = { 'ai.enabled': true };
const ok = () => streamed([delta({ content: 'done' })]);

async function sent(values: Values, action: AiAction = 'polish', text = 't', prompts?: string) {
  const { calls, fetch } = recording(ok);
  await new AiClient(settings({ ...enabled, ...values }), fetch).request(
    action,
    text,
    prompts,
    () => {},
    new AbortController().signal,
  );
  return calls[0]!;
}

describe('AiClient resolvers', () => {
  it.each([
    [{}, { endpoint: providerPreset('openai').endpoint, model: 'gpt-4o-mini' }],
    [
      { 'ai.endpoint': '   ', 'ai.model': ' m1 ' },
      { endpoint: providerPreset('openai').endpoint, model: 'm1' },
    ],
    [
      { 'ai.provider': 'gemini', 'ai.endpoint': ' https://e.test/v1 ' },
      { endpoint: 'https://e.test/v1', model: 'gemini-2.5-flash' },
    ],
    [
      { 'ai.provider': 'custom', 'ai.endpoint': 'http://127.0.0.1:1/x', 'ai.model': 'local' },
      { endpoint: 'http://127.0.0.1:1/x', model: 'local' },
    ],
    [{ 'ai.provider': 'volcengine' }, '未配置 ai.model'],
    [{ 'ai.provider': 'custom', 'ai.endpoint': 'https://e.test/v1' }, '未配置 ai.model'],
    [{ 'ai.provider': 'custom', 'ai.endpoint': ' \t', 'ai.model': 'm' }, '自定义供应商需配置 ai.endpoint'],
    [{ 'ai.provider': 'hand-edited', 'ai.model': 'm' }, '自定义供应商需配置 ai.endpoint'],
  ])('endpoint and model of %j', (values, expected) => {
    const client = new AiClient(settings(values));
    if (typeof expected === 'string') expect(() => client.resolveEndpointAndModel()).toThrow(expected);
    else expect(client.resolveEndpointAndModel()).toEqual(expected);
  });

  it.each([
    [0, 'polish', 0],
    [1.2, 'translate', 1.2],
    [-1, 'proofread', aiDefaultTemperatures.proofread],
    [-0.5, 'summarize', aiDefaultTemperatures.summarize],
    ['0.9', 'custom', aiDefaultTemperatures.custom],
    [-1, 'expand', 0.3],
  ])('temperature %j for %s is %d', (value, action, expected) => {
    expect(new AiClient(settings({ 'ai.temperature': value })).resolveTemperature(action)).toBe(expected);
  });

  it.each([
    [{ 'ai.prompt.polish': '  Mine.\n' }, 'polish', 'Mine.'],
    [{ 'ai.prompt.polish': ' \n ' }, 'polish', aiSystemPrompts.polish],
    [{}, 'custom', aiSystemPrompts.custom],
    [{}, 'expand', genericSystemPrompt],
    [{ 'ai.prompt.expand': 'Own' }, 'expand', 'Own'],
  ])('system prompt with %j for %s', (values, action, expected) => {
    expect(new AiClient(settings(values)).resolveSystemPrompt(action)).toBe(expected);
  });

  it('closes every built-in prompt with the output rules after an empty line, without outer white space', () => {
    for (const prompt of [...Object.values(aiSystemPrompts), genericSystemPrompt]) {
      expect(prompt).toBe(prompt.trim());
      expect(prompt).toMatch(
        /\n\n输出规则（必须遵守）：\n1\. [^\n]+\n2\. [^\n]+\n3\. [^\n]+\n4\. [^\n]+\n5\. [^\n]+$/,
      );
    }
  });

  it.each([
    ['polish', ' a\n', undefined, '请润色以下 Markdown：\n\n a\n'],
    ['proofread', 'a', undefined, '请校对以下 Markdown（只纠错，不重写风格）：\n\na'],
    ['expand', 'a', undefined, '请处理以下 Markdown：\n\na'],
    ['custom', 'a\n', '  shorter \n', '## 指令\nshorter\n\n## 文本\na\n'],
    ['custom', 'a', ' ', '## 指令\n优化表达，使更清晰，不改变原意。\n\n## 文本\na'],
    ['custom', 'a', undefined, '## 指令\n优化表达，使更清晰，不改变原意。\n\n## 文本\na'],
  ])('user message of %s', (action, text, prompts, expected) => {
    expect(new AiClient(settings({})).buildUserMessage(action, text, prompts)).toBe(expected);
  });
});

describe('AiClient.request', () => {
  it('sends the body members in their order, without spacing', async () => {
    const { url, init } = await sent(
      { 'ai.provider': 'deepseek', 'ai.temperature': 0, 'ai.prompt.polish': 'SYS' },
      'polish',
      'a\n',
    );
    expect(url).toBe(providerPreset('deepseek').endpoint);
    expect(init.method).toBe('POST');
    expect(init.body).toBe(
      '{"thinking":{"type":"disabled"},"model":"deepseek-chat","messages":[{"role":"system","content":"SYS"},' +
        '{"role":"user","content":"请润色以下 Markdown：\\n\\na\\n"}],"temperature":0,"stream":true}',
    );
  });

  it.each([
    ['', [['Content-Type', 'application/json']]],
    ['  ', [['Content-Type', 'application/json']]],
    [
      ' sk-1 ',
      [
        ['Content-Type', 'application/json'],
        ['Authorization', 'Bearer sk-1'],
      ],
    ],
  ])('key %j gives the headers %j', async (key, headers) => {
    expect((await sent({ 'ai.apiKey': key })).init.headers).toEqual(headers);
  });

  it.each([
    [
      { 'ai.provider': 'custom', 'ai.endpoint': 'https://api.siliconflow.cn/v1/chat/completions' },
      { enable_thinking: false },
    ],
    [{ 'ai.provider': 'custom', 'ai.endpoint': 'https://api.openai.com/v1/chat/completions' }, {}],
    [
      { 'ai.provider': 'custom', 'ai.endpoint': 'https://llm.example/v1/chat/completions' },
      thinkingOffFallback,
    ],
    [
      { 'ai.provider': 'openrouter', 'ai.endpoint': 'https://llm.example/v1' },
      { reasoning: { enabled: false } },
    ],
    [{ 'ai.provider': 'openrouter', 'ai.thinking': true }, {}],
    [{ 'ai.provider': 'custom', 'ai.endpoint': 'https://llm.example/v1', 'ai.thinking': true }, {}],
  ])('with %j the thinking-off members are %j', async (values, fields) => {
    const body = JSON.parse((await sent({ 'ai.model': 'm', ...values })).init.body!) as Values;
    const { model, messages, temperature, stream, ...rest } = body;
    expect(rest).toEqual(fields);
    expect([model, (messages as unknown[]).length, temperature, stream]).toEqual(['m', 2, 0.4, true]);
  });

  it('fails before sending when AI is off or the settings are incomplete', async () => {
    const { calls, fetch } = recording(ok);
    const signal = new AbortController().signal;
    const run = (values: Values) =>
      new AiClient(settings(values), fetch).request('polish', 't', undefined, () => {}, signal);
    await expect(run({})).rejects.toThrow('AI 未启用');
    await expect(run({ ...enabled, 'ai.provider': 'volcengine' })).rejects.toThrow('未配置 ai.model');
    expect(calls).toEqual([]);
  });

  it('reports a transport failure with its message, never with the key', async () => {
    const fetch: HttpFetch = () =>
      Promise.reject(new TypeError('invalid header value "Bearer sk-\u0007secret"'));
    const client = new AiClient(settings({ ...enabled, 'ai.apiKey': ' sk-\u0007secret\n' }), fetch);
    const failure = client.request('polish', 't', undefined, () => {}, new AbortController().signal);
    await expect(failure).rejects.toThrow('网络连接失败: invalid header value "Bearer ***"');
    await expect(failure).rejects.not.toThrow(/secret/);
  });

  it('quotes at most 500 characters of a failed response, the key masked, never cutting a character in two', async () => {
    const body = `${'x'.repeat(495)}sk-42${'y'.repeat(100)}`;
    const client = new AiClient(settings({ ...enabled, 'ai.apiKey': 'sk-42' }), () =>
      Promise.resolve(streamed([body], 403)),
    );
    const failure = client.request('polish', 't', undefined, () => {}, new AbortController().signal);
    await expect(failure).rejects.toThrow(`响应错误 HTTP 403\n原始响应: ${'x'.repeat(495)}***yy`);
    const emoji = `${'x'.repeat(499)}😀tail`;
    const cut = new AiClient(settings(enabled), () => Promise.resolve(streamed([emoji], 500)));
    await expect(
      cut.request('polish', 't', undefined, () => {}, new AbortController().signal),
    ).rejects.toThrow(new Error(`响应错误 HTTP 500\n原始响应: ${'x'.repeat(499)}`));
  });

  it('sends nothing when the signal has already fired, and fails as cancelled', async () => {
    const { calls, fetch } = recording(ok);
    const controller = new AbortController();
    controller.abort();
    const failure = await new AiClient(settings(enabled), fetch)
      .request('polish', 't', undefined, () => {}, controller.signal)
      .catch((e: unknown) => e);
    expect([isAbortError(failure), calls.length]).toEqual([true, 0]);
  });

  it('turns any failure after the abort into the cancellation', async () => {
    const controller = new AbortController();
    const fetch: HttpFetch = () => {
      controller.abort();
      return Promise.reject(new Error('request cancelled'));
    };
    const failure = await new AiClient(settings(enabled), fetch)
      .request('polish', 't', undefined, () => {}, controller.signal)
      .catch((e: unknown) => e);
    expect(isAbortError(failure)).toBe(true);
  });
});

describe('consumeStream', () => {
  type Pieces = [string | undefined, string | undefined][];
  const bytes = encoder.encode(delta({ content: '中文' }));
  const cases: [string, (string | Uint8Array)[], Pieces, string][] = [
    [
      'data without a blank after the colon',
      ['data:{"choices":[{"delta":{"content":"a"}}]}\n'],
      [['a', undefined]],
      'a',
    ],
    [
      'skipped lines',
      [
        ': keep-alive\n',
        'event: message\n',
        'id: 3\n',
        'data:\n',
        'data: null\n',
        'data: [1]\n',
        'data: {not json\n',
        'data: {"choices":[]}\n',
        'data: {"choices":[{"delta":null}]}\n',
        'Data: {"choices":[{"delta":{"content":"no"}}]}\n',
        'data: {"error":{"message":""},"choices":[{"delta":{"content":"x"}}]}\n',
        delta({ content: '' }),
        'data: [DONE]\n',
      ],
      [['x', undefined]],
      'x',
    ],
    [
      'CRLF line ends and a line split between chunks',
      [
        'data: {"choices":[{"del',
        'ta":{"content":"a"}}]}\r',
        '\n',
        delta({ content: 'b' }).replace('\n', '\r\n'),
      ],
      [
        ['a', undefined],
        ['b', undefined],
      ],
      'ab',
    ],
    [
      'a character split between chunks',
      [bytes.slice(0, 41), bytes.slice(41)],
      [['中文', undefined]],
      '中文',
    ],
    [
      'reasoning pieces, reasoning_content first',
      [
        delta({ reasoning: 'r1' }),
        delta({ reasoning_content: 'r2', reasoning: 'no' }),
        delta({ content: 'a', reasoning: 'r3' }),
      ],
      [
        [undefined, 'r1'],
        [undefined, 'r2'],
        ['a', 'r3'],
      ],
      'a',
    ],
    [
      'a last line without its line end',
      [delta({ content: 'a' }), delta({ content: 'b' }).trimEnd()],
      [['a', undefined]],
      'a',
    ],
    [
      'a fenced answer',
      [delta({ content: '```markdown\nHello' }), delta({ content: '\n```\n' })],
      [
        ['```markdown\nHello', undefined],
        ['\n```\n', undefined],
      ],
      'Hello',
    ],
  ];
  it.each(cases)('%s', async (_name, chunks, pieces, answer) => {
    const seen: Pieces = [];
    await expect(consumeStream(streamed(chunks), (c, r) => seen.push([c, r]))).resolves.toBe(answer);
    expect(seen).toEqual(pieces);
  });

  it.each([
    ['only reasoning', [delta({ reasoning: 'hmm' }), 'data: [DONE]\n'], '响应错误: 缺少内容'],
    ['an empty fence', [delta({ content: '```markdown\n```' })], '响应错误: 缺少内容'],
    ['nothing', [], '响应错误: 缺少内容'],
    [
      'an error payload',
      [delta({ content: 'a' }), 'data: {"error":{"message":"quota"}}\n'],
      '响应错误: quota\n原始响应: {"error":{"message":"quota"}}',
    ],
  ])('fails on %s', async (_name, chunks, message) => {
    await expect(consumeStream(streamed(chunks), () => {})).rejects.toThrow(new Error(message));
  });

  it('fails without a body, and prefixes a failed read', async () => {
    await expect(consumeStream({ status: 204, body: null, text: async () => '' }, () => {})).rejects.toThrow(
      new Error('响应错误: 流式响应缺少 body'),
    );
    const broken = new ReadableStream<Uint8Array>({
      pull: (c) => c.error('error reading response body: reset'),
    });
    await expect(
      consumeStream({ status: 200, body: broken, text: async () => '' }, () => {}),
    ).rejects.toThrow(new Error('网络连接失败: error reading response body: reset'));
  });
});

describe('stripModelFences', () => {
  it.each([
    ['  plain\n', 'plain'],
    ['```markdown\nHello\n```', 'Hello'],
    ['\n```MD  \n  Hello\n\nworld \n```\n', 'Hello\n\nworld'],
    ['```\r\nHello\r\n```', 'Hello'],
    ['```\nHello\n```', 'Hello'],
    ['```markdown\n```', ''],
    ['```python\nx = 1\n```', '```python\nx = 1\n```'],
    ['```markdownx\nHello\n```', '```markdownx\nHello\n```'],
    ['~~~markdown\nHello\n~~~', '~~~markdown\nHello\n~~~'],
    ['```markdown\nHello\n```\nafter', '```markdown\nHello\n```\nafter'],
    ['```markdown Hello```', '```markdown Hello```'],
  ])('%j becomes %j', (text, expected) => {
    expect(stripModelFences(text)).toBe(expected);
  });
});

// One AI action on one piece of Markdown as a streamed chat-completion request. The settings are
// read at request time; the API key goes into the Authorization header and nowhere else.
import type { SettingsReader } from '../core/settings-reader';
import {
  abortFailure,
  hostFetch,
  isAbortError,
  type HttpFetch,
  type HttpFetchResponse,
} from '../host/http-fetch';
import { builtInSystemPrompt, buildUserMessage, defaultTemperature, type AiActionName } from './prompts';
import {
  CUSTOM_PROVIDER,
  providerPreset,
  resolveThinkingOff,
  type ThinkingOffFields,
} from './provider-presets';

export { isAbortError };

/** Receives every streamed delta: its content piece and its reasoning piece, either possibly absent. */
export type AiStreamCallback = (content: string | undefined, reasoning: string | undefined) => void;

/** The editor's AI request option: the arguments and result of `AiClient.request`. */
export type AiRunner = (
  action: AiActionName,
  text: string,
  prompts: string | undefined,
  onStream: AiStreamCallback,
  signal: AbortSignal,
) => Promise<string>;

/** The failure texts of a request. */
export const aiMessages = {
  disabled: 'AI 未启用',
  customNeedsEndpoint: '自定义供应商需配置 ai.endpoint',
  noEndpoint: '未解析到 AI endpoint',
  noModel: '未配置 ai.model',
  network: '网络连接失败: ',
  httpStatus: '响应错误 HTTP ',
  rawResponse: '原始响应: ',
  noBody: '响应错误: 流式响应缺少 body',
  streamError: '响应错误: ',
  noContent: '响应错误: 缺少内容',
} as const;

/** How much of a raw response a failure message quotes. */
export const RAW_RESPONSE_LIMIT = 500;

// A line of the event stream ends at "\n", optionally preceded by "\r"; a lone "\r" does not end one.
const LINE_END = /\r?\n/;
const DATA_FIELD = 'data:';
const DONE_PAYLOAD = '[DONE]';
// A whole answer wrapped in one ``` fence, optionally tagged markdown or md; the inner text may be empty.
const WHOLE_FENCE = /^```(?:markdown|md)?[^\S\n]*\n(?:([\s\S]*)\n)?```$/i;

type Secret = (text: string) => string;
const keepText: Secret = (text) => text;

function messageOf(failure: unknown): string {
  if (typeof failure === 'string') return failure;
  if (failure instanceof Error) return failure.message;
  return String(failure);
}

// The first characters of a text, without leaving half a surrogate pair at the cut.
function leading(text: string, limit: number): string {
  if (text.length <= limit) return text;
  const end = /[\uD800-\uDBFF]/.test(text[limit - 1]!) ? limit - 1 : limit;
  return text.slice(0, end);
}

function rawResponse(text: string, secret: Secret): string {
  return `\n${aiMessages.rawResponse}${leading(secret(text), RAW_RESPONSE_LIMIT)}`;
}

function transportFailure(failure: unknown, secret: Secret): unknown {
  if (isAbortError(failure)) return failure;
  return new Error(aiMessages.network + secret(messageOf(failure)));
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function nonEmptyText(value: unknown): string | undefined {
  return typeof value === 'string' && value !== '' ? value : undefined;
}

/** Unwraps an answer that is one fenced block (``` with no tag, "markdown" or "md"); always trimmed. */
export function stripModelFences(text: string): string {
  const trimmed = text.trim();
  const fenced = WHOLE_FENCE.exec(trimmed);
  return fenced ? (fenced[1] ?? '').trim() : trimmed;
}

/** Reads the event stream of a successful response, handing each delta to `onStream`; the answer. */
export function consumeStream(response: HttpFetchResponse, onStream: AiStreamCallback): Promise<string> {
  return readEventStream(response, onStream, keepText);
}

async function readEventStream(
  response: HttpFetchResponse,
  onStream: AiStreamCallback,
  secret: Secret,
): Promise<string> {
  if (!response.body) throw new Error(aiMessages.noBody);
  const reader = response.body.getReader();
  const decoder = new TextDecoder();
  let buffer = '';
  let content = '';
  for (;;) {
    let chunk: ReadableStreamReadResult<Uint8Array>;
    try {
      chunk = await reader.read();
    } catch (failure) {
      throw transportFailure(failure, secret);
    }
    // A last line without its line end is never read.
    if (chunk.done) break;
    const decoded = decoder.decode(chunk.value, { stream: true });
    if (!decoded.includes('\n')) {
      buffer += decoded;
      continue;
    }
    const lines = (buffer + decoded).split(LINE_END);
    buffer = lines.pop()!;
    for (const line of lines) {
      const delta = streamDelta(line, secret);
      if (!delta) continue;
      const piece = nonEmptyText(delta.content);
      const reasoning = nonEmptyText(delta.reasoning_content) ?? nonEmptyText(delta.reasoning);
      if (piece !== undefined) content += piece;
      if (piece !== undefined || reasoning !== undefined) onStream(piece, reasoning);
    }
  }
  const answer = stripModelFences(content);
  if (!answer) throw new Error(aiMessages.noContent);
  return answer;
}

// The delta of one event-stream line, or none for every line that carries none.
function streamDelta(line: string, secret: Secret): Record<string, unknown> | undefined {
  const field = line.trim();
  if (!field.startsWith(DATA_FIELD)) return undefined;
  const payload = field.slice(DATA_FIELD.length).trim();
  if (payload === '' || payload === DONE_PAYLOAD) return undefined;
  let parsed: unknown;
  try {
    parsed = JSON.parse(payload);
  } catch {
    return undefined;
  }
  if (!isObject(parsed)) return undefined;
  if (isObject(parsed.error)) {
    const message = nonEmptyText(parsed.error.message);
    if (message !== undefined) {
      throw new Error(aiMessages.streamError + secret(message) + rawResponse(payload, secret));
    }
  }
  const first: unknown = Array.isArray(parsed.choices) ? parsed.choices[0] : undefined;
  return isObject(first) && isObject(first.delta) ? first.delta : undefined;
}

/** The chat-completion client of the AI actions; it keeps nothing between requests. */
export class AiClient {
  constructor(
    private readonly config: SettingsReader,
    private readonly fetch: HttpFetch = hostFetch,
  ) {}

  private text(key: string): string {
    const value = this.config.getItem(key);
    return typeof value === 'string' ? value : '';
  }

  /** The endpoint and the model: the settings, else the provider's preset; fails when either is missing. */
  resolveEndpointAndModel(): { endpoint: string; model: string } {
    const provider = this.text('ai.provider');
    const preset = providerPreset(provider);
    const endpoint = this.text('ai.endpoint').trim() || preset.endpoint;
    const model = this.text('ai.model').trim() || preset.defaultModel;
    if (!endpoint) {
      throw new Error(preset.id === CUSTOM_PROVIDER ? aiMessages.customNeedsEndpoint : aiMessages.noEndpoint);
    }
    if (!model) throw new Error(aiMessages.noModel);
    return { endpoint, model };
  }

  /** The user's prompt for the action when set, else the built-in or the generic prompt. */
  resolveSystemPrompt(action: string): string {
    return this.text(`ai.prompt.${action}`).trim() || builtInSystemPrompt(action);
  }

  /** `ai.temperature` when it is 0 or more, else the action's default. */
  resolveTemperature(action: string): number {
    const value = this.config.getItem('ai.temperature');
    return typeof value === 'number' && Number.isFinite(value) && value >= 0
      ? value
      : defaultTemperature(action);
  }

  /** The user message of the action. */
  buildUserMessage(action: string, text: string, prompts?: string): string {
    return buildUserMessage(action, text, prompts);
  }

  /** The fields that switch the provider's reasoning off. */
  resolveThinkingOff(provider: string, endpoint: string): ThinkingOffFields | undefined {
    return resolveThinkingOff(provider, endpoint);
  }

  /** Runs one action on the text, streaming the deltas to `onStream`; the finished answer. */
  async request(
    action: AiActionName,
    text: string,
    prompts: string | undefined,
    onStream: AiStreamCallback,
    signal: AbortSignal,
  ): Promise<string> {
    if (this.config.getItem('ai.enabled') !== true) throw new Error(aiMessages.disabled);
    const { endpoint, model } = this.resolveEndpointAndModel();
    const key = this.text('ai.apiKey').trim();
    // A server may echo the key back; no failure text ever carries it.
    const secret: Secret = key ? (value) => value.split(key).join('***') : keepText;
    const headers: [string, string][] = [['Content-Type', 'application/json']];
    if (key) headers.push(['Authorization', `Bearer ${key}`]);
    const thinkingOff =
      this.config.getItem('ai.thinking') === true
        ? undefined
        : this.resolveThinkingOff(this.text('ai.provider'), endpoint);
    const body = JSON.stringify({
      ...thinkingOff,
      model,
      messages: [
        { role: 'system', content: this.resolveSystemPrompt(action) },
        { role: 'user', content: this.buildUserMessage(action, text, prompts) },
      ],
      temperature: this.resolveTemperature(action),
      stream: true,
    });
    try {
      if (signal.aborted) throw abortFailure(signal);
      let response: HttpFetchResponse;
      try {
        response = await this.fetch(endpoint, { method: 'POST', headers, body, signal });
      } catch (failure) {
        throw transportFailure(failure, secret);
      }
      if (response.status < 200 || response.status > 299) {
        const raw = await response.text().catch(() => '');
        throw new Error(
          aiMessages.httpStatus + String(response.status) + (raw ? rawResponse(raw, secret) : ''),
        );
      }
      return await readEventStream(response, onStream, secret);
    } catch (failure) {
      // Once the signal has fired, every failure is the cancellation.
      if (signal.aborted && !isAbortError(failure)) throw abortFailure(signal);
      throw failure;
    }
  }
}

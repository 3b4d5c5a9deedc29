// A fetch over the host's HTTP service: the request is built, sent and its body read in steps, so
// the body streams as the host receives it and an abort reaches the host at every step.
import { invoke } from './invoke';

/** What a caller hands to the fetch: the request and the signal that cancels it. */
export interface HttpFetchInit {
  method: string;
  headers: [string, string][];
  body?: string;
  signal: AbortSignal;
}

/** What a caller reads of a response; Node's and the browser's `Response` have the same shape. */
export interface HttpFetchResponse {
  status: number;
  /** Null for a status that carries no body (204, 205, 304). */
  body: ReadableStream<Uint8Array> | null;
  /** The whole body as UTF-8 text. */
  text(): Promise<string>;
}

/** The fetch a client sends through: the host's in the program, Node's in tests. */
export type HttpFetch = (url: string, init: HttpFetchInit) => Promise<HttpFetchResponse>;

const NULL_BODY_STATUSES = new Set([204, 205, 304]);

/** Whether a failure is the cancellation by an abort signal (an error named "AbortError"). */
export function isAbortError(failure: unknown): boolean {
  return (
    typeof failure === 'object' && failure !== null && (failure as { name?: unknown }).name === 'AbortError'
  );
}

/** The failure of an aborted operation: the signal's own reason when that is an abort error. */
export function abortFailure(signal: AbortSignal): unknown {
  const reason: unknown = signal.reason;
  return isAbortError(reason) ? reason : new DOMException('The operation was aborted.', 'AbortError');
}

function ignore(): void {}

/** Sends a request through the host's HTTP service; URLs outside its scope fail with the host's text. */
export const hostFetch: HttpFetch = async (url, init) => {
  const { signal } = init;
  if (signal.aborted) throw abortFailure(signal);
  const body = init.body === undefined ? null : Array.from(new TextEncoder().encode(init.body));
  const request = await invoke('http_fetch', { method: init.method, url, headers: init.headers, body });
  const cancelRequest = () => void invoke('http_fetch_cancel', { rid: request }).catch(ignore);
  if (signal.aborted) {
    cancelRequest();
    throw abortFailure(signal);
  }
  signal.addEventListener('abort', cancelRequest);
  let head;
  try {
    head = await invoke('http_fetch_send', { rid: request });
  } catch (error) {
    throw signal.aborted ? abortFailure(signal) : error;
  } finally {
    signal.removeEventListener('abort', cancelRequest);
  }
  const stream = NULL_BODY_STATUSES.has(head.status) ? null : bodyStream(head.rid, signal);
  if (!stream) void invoke('http_fetch_cancel_body', { rid: head.rid }).catch(ignore);
  if (signal.aborted) {
    await stream?.cancel();
    throw abortFailure(signal);
  }
  return { status: head.status, body: stream, text: () => readText(stream) };
};

// One host read per consumer read (no read-ahead), so the body flows at the reader's pace.
function bodyStream(rid: number, signal: AbortSignal): ReadableStream<Uint8Array> {
  let finished = false;
  const cancelBody = () => {
    if (finished) return;
    finished = true;
    signal.removeEventListener('abort', onAbort);
    void invoke('http_fetch_cancel_body', { rid }).catch(ignore);
  };
  let onAbort = ignore;
  return new ReadableStream<Uint8Array>(
    {
      start(controller) {
        onAbort = () => {
          cancelBody();
          controller.error(abortFailure(signal));
        };
        signal.addEventListener('abort', onAbort);
      },
      async pull(controller) {
        let chunk: Uint8Array;
        try {
          chunk = await invoke('http_fetch_read_body', { rid });
        } catch (error) {
          // After an abort the stream already carries the abort failure.
          if (!signal.aborted) controller.error(error);
          cancelBody();
          return;
        }
        if (signal.aborted) return;
        if (chunk.length > 0) return controller.enqueue(chunk);
        // The host has released the body at its end.
        finished = true;
        signal.removeEventListener('abort', onAbort);
        controller.close();
      },
      cancel: cancelBody,
    },
    { highWaterMark: 0 },
  );
}

async function readText(stream: ReadableStream<Uint8Array> | null): Promise<string> {
  if (!stream) return '';
  const reader = stream.getReader();
  const decoder = new TextDecoder();
  let text = '';
  for (;;) {
    const { done, value } = await reader.read();
    if (done) return text + decoder.decode();
    text += decoder.decode(value, { stream: true });
  }
}

// The real transport: a POST on the app scheme's IPC path, and the one dispatcher function
// through which the host calls the page back.
import { Channel } from './channel';
import type { HostTransport } from './invoke';

/** What the host's bootstrap script defines on the app page's top frame. */
export interface PageBridge {
  readonly token: string;
  readonly path: string;
  setDispatcher(fn: (message: string) => void): void;
}

/** A message of the host to the page: a callback's payload, or its end. */
export interface HostMessage {
  id: number;
  payload?: unknown;
  close?: boolean;
}

/** Request header carrying the token; the host refuses calls without it. */
export const TOKEN_HEADER = 'Dreva-Token';
/** Request header carrying the argument record of a raw-bytes call. */
export const ARGS_HEADER = 'Dreva-Args';
/** Argument key whose bytes become the raw request body (file writes). */
export const BYTES_ARG = 'data';

/** The bootstrap's object, if the page runs in the host. */
export function pageBridge(scope: object = globalThis): PageBridge | undefined {
  return (scope as { __DREVA_IPC__?: PageBridge }).__DREVA_IPC__;
}

/**
 * The call's address on the page's own origin. The document session points the page's <base> at
 * the user's folder, which would send a relative path to the local-file scheme instead.
 */
export function ipcUrl(path: string, scope: { location?: { href: string } } = globalThis): string {
  return scope.location ? new URL(path, scope.location.href).href : path;
}

/** The transport and callback registry of one page. */
export class RealTransport {
  private readonly channels = new Map<number, Channel<unknown>>();
  private nextId = 1;

  constructor(
    private readonly bridge: PageBridge,
    private readonly send: typeof fetch = (input, init) => fetch(input, init),
  ) {
    bridge.setDispatcher((message) => this.dispatch(message));
  }

  /** The transport to hand to `setHostTransport`. */
  readonly transport: HostTransport = async (command, args) => {
    const { body, headers } = this.encode(args);
    const response = await this.send(ipcUrl(this.bridge.path + encodeURIComponent(command)), {
      method: 'POST',
      headers: { [TOKEN_HEADER]: this.bridge.token, ...headers },
      body,
    });
    if (!response.ok) throw await response.text();
    const type = response.headers.get('Content-Type') ?? '';
    if (type.startsWith('application/octet-stream')) return new Uint8Array(await response.arrayBuffer());
    return response.json();
  };

  /** The one entry of host messages: runs the callback the message names. */
  dispatch(text: string): void {
    const message = JSON.parse(text) as HostMessage;
    const channel = this.channels.get(message.id);
    if (!channel) return;
    if (message.close) {
      channel.closed = true;
      this.channels.delete(message.id);
      return;
    }
    channel.onmessage(message.payload);
  }

  /** Number of callbacks the host may still call. */
  get openChannels(): number {
    return this.channels.size;
  }

  private register(value: unknown): void {
    if (value instanceof Channel) {
      if (value.id === 0) value.id = this.nextId++;
      this.channels.set(value.id, value);
    } else if (Array.isArray(value)) value.forEach((v) => this.register(v));
    else if (value && typeof value === 'object' && !(value instanceof Uint8Array))
      Object.values(value).forEach((v) => this.register(v));
  }

  private encode(args: Record<string, unknown>): { body: BodyInit; headers: Record<string, string> } {
    this.register(args);
    const bytes = args[BYTES_ARG];
    if (bytes instanceof Uint8Array) {
      const rest = { ...args };
      delete rest[BYTES_ARG];
      return {
        body: bytes as unknown as BodyInit,
        headers: {
          'Content-Type': 'application/octet-stream',
          [ARGS_HEADER]: encodeURIComponent(JSON.stringify(rest)),
        },
      };
    }
    return { body: JSON.stringify(args), headers: { 'Content-Type': 'application/json' } };
  }
}

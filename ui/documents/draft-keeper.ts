import { invoke } from '../host/invoke';
import type { DocumentSession, SessionState } from './document-session';

/** How long the text stays unchanged before the host gets it. */
export const DRAFT_SETTLE_MS = 250;
/** The largest piece of text one call carries when the program has no file-size limit. */
export const DRAFT_PIECE_BYTES = 1 << 20;

/** The largest body one call may carry: the web process cannot pass a message over the limit. */
export function pieceBytes(fileSizeLimit: number | null): number {
  return fileSizeLimit === null
    ? DRAFT_PIECE_BYTES
    : Math.max(1024, Math.min(DRAFT_PIECE_BYTES, fileSizeLimit >> 1));
}

const encoder = new TextEncoder();

/** What the host kept of a page before it was reloaded. */
export interface KeptDraft {
  dirty: boolean;
  text: string;
  state: SessionState;
}

/** Keeps the host's copy of the session's text current, so a crashed page loses none of it. */
export class DraftKeeper {
  private timer: ReturnType<typeof setTimeout> | null = null;
  private sending: Promise<void> = Promise.resolve();
  /** The program's file-size limit (ulimit -f) in bytes, once known; null for none. */
  fileSizeLimit: number | null = null;

  /** `text`: the text to keep (the editor's, pending proposals left out). */
  constructor(
    private readonly session: DocumentSession,
    private readonly text: () => string,
  ) {}

  /** Sends the text once it has been left alone for a moment. */
  schedule(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = setTimeout(() => void this.flush(), DRAFT_SETTLE_MS);
  }

  /** Sends the text now; the sends go one after another, so the last one stays. */
  flush(): Promise<void> {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
    const data = encoder.encode(this.text());
    const last = { dirty: this.session.isDirty(), state: this.session.state() };
    const piece = pieceBytes(this.fileSizeLimit);
    this.sending = this.sending
      .then(async () => {
        let offset = 0;
        do {
          const end = Math.min(data.length, offset + piece);
          const ends = end === data.length;
          await invoke('draft_put', { data: data.subarray(offset, end), offset, ...(ends ? last : {}) });
          offset = end;
        } while (offset < data.length);
      })
      .then(
        () => undefined,
        (error: unknown) => console.warn('[dreva-desktop] draft not kept', error),
      );
    return this.sending;
  }

  /** What the host kept before this page was loaded, or null on a first start. */
  static async kept(): Promise<KeptDraft | null> {
    const kept = await invoke('draft_get', {}).catch(() => null);
    return kept as KeptDraft | null;
  }
}

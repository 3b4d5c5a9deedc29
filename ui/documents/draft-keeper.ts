import { invoke } from '../host/invoke';
import type { DocumentSession, SessionState } from './document-session';

/** How long the text stays unchanged before the host gets it. */
export const DRAFT_SETTLE_MS = 250;
/** The largest piece of text one call carries when the program has no file-size limit. */
export const DRAFT_PIECE_BYTES = 1 << 20;
/** How much text is encoded in one turn of the page's loop, so keys are taken between turns. */
export const DRAFT_SLICE_CHARS = 1 << 16;

/** The largest body one call may carry: the web process cannot pass a message over the limit. */
export function pieceBytes(fileSizeLimit: number | null): number {
  return fileSizeLimit === null
    ? DRAFT_PIECE_BYTES
    : Math.max(1024, Math.min(DRAFT_PIECE_BYTES, fileSizeLimit >> 1));
}

const encoder = new TextEncoder();

/** A text to keep: a string, or the editor's document, read a slice at a time. */
export interface DraftText {
  readonly length: number;
  sliceString(from: number, to: number): string;
}

const nextTurn = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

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
  /** How many sends were asked for. */
  private asked = 0;
  /** The program's file-size limit (ulimit -f) in bytes, once known; null for none. */
  fileSizeLimit: number | null = null;

  /** `text`: the text to keep (the editor's, pending proposals left out). */
  constructor(
    private readonly session: DocumentSession,
    private readonly text: () => string | DraftText,
  ) {}

  /** Sends the text once it has been left alone for a moment. */
  schedule(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = setTimeout(() => void this.flush(), DRAFT_SETTLE_MS);
  }

  /**
   * Sends the text now; the sends go one after another, so the last one stays. The text is
   * encoded a slice per turn of the page's loop, a piece sent whenever one is full; a send still
   * waiting for its turn when a later one is asked for is left out, nothing of it having been sent.
   */
  flush(): Promise<void> {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
    const text = this.text();
    const last = { dirty: this.session.isDirty(), state: this.session.state() };
    const piece = pieceBytes(this.fileSizeLimit);
    const turn = ++this.asked;
    this.sending = this.sending
      .then(() => (turn === this.asked ? this.send(text, last, piece) : undefined))
      .then(
        () => undefined,
        (error: unknown) => console.warn('[dreva-desktop] draft not kept', error),
      );
    return this.sending;
  }

  private async send(text: string | DraftText, last: object, piece: number): Promise<void> {
    const slice =
      typeof text === 'string'
        ? (from: number, to: number) => text.slice(from, to)
        : text.sliceString.bind(text);
    // UTF-8 takes at most three bytes for each UTF-16 unit.
    let buffer = new Uint8Array(Math.min(piece, 3 * text.length));
    let filled = 0;
    let offset = 0;
    const put = async (ends: boolean) => {
      await invoke('draft_put', { data: buffer.subarray(0, filled), offset, ...(ends ? last : {}) });
      offset += filled;
      filled = 0;
    };
    for (let at = 0; at < text.length;) {
      if (at > 0) await nextTurn();
      let to = Math.min(text.length, at + DRAFT_SLICE_CHARS);
      let part = slice(at, to);
      // A surrogate pair stays in one slice.
      const code = part.charCodeAt(part.length - 1);
      if (to < text.length && code >= 0xd800 && code < 0xdc00) {
        part = part.slice(0, -1);
        to--;
      }
      at = to;
      // Encoded into the piece itself: the bytes of each slice on their own were a copy of the text.
      for (;;) {
        const { read, written } = encoder.encodeInto(part, buffer.subarray(filled));
        filled += written;
        if (read === part.length) break;
        // The next character does not fit whole: its first bytes fill the piece, the rest begin
        // the next one, so every piece but the last is full.
        const width = part.codePointAt(read)! > 0xffff ? 2 : 1;
        const bytes = encoder.encode(part.slice(read, read + width));
        const take = buffer.length - filled;
        buffer.set(bytes.subarray(0, take), filled);
        filled = buffer.length;
        await put(false);
        buffer = new Uint8Array(piece);
        buffer.set(bytes.subarray(take));
        filled = bytes.length - take;
        part = part.slice(read + width);
      }
    }
    await put(true);
  }

  /** What the host kept before this page was loaded, or null on a first start. */
  static async kept(): Promise<KeptDraft | null> {
    const kept = await invoke('draft_get', {}).catch(() => null);
    return kept as KeptDraft | null;
  }
}

import { Text } from '@codemirror/state';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { FakeHost } from '../host/fake-host';
import { setHostTransport } from '../host/invoke';
import { DocumentSession } from './document-session';
import { DRAFT_PIECE_BYTES, DRAFT_SLICE_CHARS, DraftKeeper, pieceBytes } from './draft-keeper';

let host: FakeHost;
beforeEach(() => {
  host = new FakeHost();
  setHostTransport(host.transport);
});
afterEach(() => setHostTransport(null));

describe('DraftKeeper', () => {
  it.each([
    [null, DRAFT_PIECE_BYTES],
    [64 * 1024, 32 * 1024],
    [100, 1024],
  ])('with a file-size limit of %s a piece carries %i bytes at most', (limit, bytes) =>
    expect(pieceBytes(limit)).toBe(bytes),
  );

  it('hands the whole text over in pieces below the limit, the last one with the state', async () => {
    const session = new DocumentSession();
    const text = '字'.repeat(1500);
    const keeper = new DraftKeeper(session, () => text);
    keeper.fileSizeLimit = 2048;
    session.setText(text);
    await keeper.flush();
    const puts = host.calls.filter((c) => c.command === 'draft_put');
    expect(puts.map((c) => (c.args.data as Uint8Array).length)).toEqual([1024, 1024, 1024, 1024, 404]);
    expect(puts.map((c) => c.args.offset)).toEqual([0, 1024, 2048, 3072, 4096]);
    expect(puts.slice(0, -1).every((c) => !('dirty' in c.args))).toBe(true);
    expect(await DraftKeeper.kept()).toEqual({ dirty: true, text, state: session.state() });
  });

  it("reads the editor's document a slice at a time, a surrogate pair whole, into full pieces", async () => {
    const session = new DocumentSession();
    // Astral characters straddle every slice end, the lines are of all lengths.
    const line = (n: number) => 'a'.repeat(n % 7) + '😀字'.repeat(n % 5) + 'é';
    const lines = Array.from({ length: 12000 }, (_, n) => line(n));
    lines.push('b'.repeat(DRAFT_SLICE_CHARS - 1) + '😀');
    const doc = Text.of(lines);
    expect(doc.length).toBeGreaterThan(3 * DRAFT_SLICE_CHARS);
    let joins = 0;
    const keeper = new DraftKeeper(session, () => ({
      length: doc.length,
      sliceString: (from: number, to: number) => doc.sliceString(from, to),
      toString: () => (joins++, doc.toString()),
    }));
    keeper.fileSizeLimit = 64 * 1024;
    session.setText(doc);
    await keeper.flush();
    const puts = host.calls.filter((c) => c.command === 'draft_put');
    const sizes = puts.map((c) => (c.args.data as Uint8Array).length);
    const bytes = new TextEncoder().encode(doc.toString()).length;
    expect(sizes.slice(0, -1).every((size) => size === 32 * 1024)).toBe(true);
    expect(sizes.reduce((a, b) => a + b)).toBe(bytes);
    expect(puts.map((c) => c.args.offset)).toEqual(sizes.map((_, i) => i * 32 * 1024));
    expect((await DraftKeeper.kept())?.text).toBe(doc.toString());
    expect(joins).toBe(0);
  });

  it('lets the page take its turns while a long text is encoded', async () => {
    const session = new DocumentSession();
    const text = 'x'.repeat(3 * DRAFT_SLICE_CHARS);
    const keeper = new DraftKeeper(session, () => text);
    const order: string[] = [];
    const sent = keeper.flush().then(() => order.push('sent'));
    setTimeout(() => order.push('a turn of the page'), 0);
    await sent;
    expect(order).toEqual(['a turn of the page', 'sent']);
    expect((await DraftKeeper.kept())?.text).toBe(text);
  });

  it('leaves out a send a later one replaces before its turn', async () => {
    const session = new DocumentSession();
    let text = 'first';
    const keeper = new DraftKeeper(session, () => text);
    void keeper.flush();
    text = 'second';
    const last = keeper.flush();
    await last;
    const puts = host.calls.filter((c) => c.command === 'draft_put');
    expect(puts.map((c) => new TextDecoder().decode(c.args.data as Uint8Array))).toEqual(['second']);
    expect((await DraftKeeper.kept())?.text).toBe('second');
    text = '';
    await keeper.flush();
    expect((await DraftKeeper.kept())?.text).toBe('');
  });
});

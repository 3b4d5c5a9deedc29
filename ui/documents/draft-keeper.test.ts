import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { FakeHost } from '../host/fake-host';
import { setHostTransport } from '../host/invoke';
import { DocumentSession } from './document-session';
import { DRAFT_PIECE_BYTES, DraftKeeper, pieceBytes } from './draft-keeper';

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
});

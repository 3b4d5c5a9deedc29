// @vitest-environment happy-dom
import { describe, expect, it, vi } from 'vitest';
import { Logger } from '../core/logger';
import { MarkdownTransformer, splitLines, type LineChange } from '../markdown';
import { syncDomFull } from './dom-sync';
import { RenderSession, type SessionTransformer } from './render-session';
import { DEFAULT_TABLES } from '../dialect/tables';

const logger = new Logger(false);

function setup(text: string) {
  const transformer = new MarkdownTransformer({
    tables: DEFAULT_TABLES,
    syntaxOptions: { atx_heading: { slug: true } },
    renderOptions: { sourceLineMap: true },
  });
  const mount = document.createElement('div');
  const session = new RenderSession();
  const full = (t: string) => {
    const tree = transformer.parse(t);
    const ctx = transformer.createRenderContext(tree.props!.store as never);
    const synced = syncDomFull(
      mount,
      tree,
      (n) => transformer.renderBlockWithContext(n, ctx),
      session.blocks,
    );
    session.adoptFullParse(splitLines(t), tree, synced.blocks);
  };
  full(text);
  return { transformer, mount, session, full };
}

// The change of one line retyped, or of a line replaced by several.
const retype = (line: number, toB = line): LineChange => ({
  fromA: line,
  toA: line,
  fromB: line,
  toB,
  deletedLines: 0,
  insertedLines: toB - line,
  isFullDocument: false,
});

const stripHashes = (html: string) => html.replace(/\s+data-hash="[^"]*"/g, '');

const FOURTEEN = 'A1\nA2\n\nB1\nB2\nB3\n\nC\n\nD1\nD2\n\nE1\nE2';

describe('RenderSession worked example', () => {
  it('re-parses B through the blank before E when C is retyped, keeping A and E', () => {
    const { transformer, mount, session } = setup(FOURTEEN);
    const before = Array.from(mount.children);
    const spy = vi.spyOn(transformer, 'parseIncremental');
    const next = FOURTEEN.replace('\nC\n', '\nCx\n');
    const result = session.tryUpdate(mount, splitLines(next), transformer, logger, [retype(8)]);
    expect(result.ok).toBe(true);
    const [, slice] = spy.mock.calls[0];
    expect(slice).toEqual(splitLines(next).slice(3, 12));
    const after = Array.from(mount.children);
    expect(after[0]).toBe(before[0]);
    expect(after[4]).toBe(before[4]);
    // B and D are re-parsed with unchanged text and keep their elements too.
    expect(after[1]).toBe(before[1]);
    expect(after[3]).toBe(before[3]);
    expect(after[2]).not.toBe(before[2]);
    expect(after[2].textContent).toBe('Cx');
    expect(result.changedStartLines).toEqual([7]);
  });

  it('re-parses 0 to 6 when the first line of A is retyped', () => {
    const { transformer, mount, session } = setup(FOURTEEN);
    const spy = vi.spyOn(transformer, 'parseIncremental');
    const next = FOURTEEN.replace('A1', 'A1x');
    expect(session.tryUpdate(mount, splitLines(next), transformer, logger, [retype(1)]).ok).toBe(true);
    expect(spy.mock.calls[0][1]).toEqual(splitLines(next).slice(0, 6));
    expect(spy.mock.calls[0][2]).toMatchObject({ prevHash: '' });
  });
});

describe('RenderSession keeps an element of unchanged lines', () => {
  it('only while the numbers the document hands it stay the same', () => {
    // A note referred to first above "b[^y]" moves its reference to number 2.
    const text = 'a\n\nb[^y]\n\nc\n\nd\n\ne\n\n[^x]: X\n\n[^y]: Y';
    const { transformer, mount, session } = setup(text);
    const lines = splitLines(text);
    lines[0] = 'a[^x]';
    const result = session.tryUpdate(mount, lines.slice(), transformer, logger, [retype(1)]);
    expect(result.ok).toBe(true);
    expect(stripHashes(mount.innerHTML)).toBe(stripHashes(setup(lines.join('\n')).mount.innerHTML));
  });
});

describe('RenderSession refusals', () => {
  const para = 'one\n\ntwo\n\nthree';
  const cases: Array<{
    name: string;
    text: string;
    edit: (s: ReturnType<typeof setup>) => [string, LineChange[] | null];
    reason: string;
  }> = [
    { name: 'no changes', text: para, edit: () => ['one\n\ntwo!\n\nthree', []], reason: 'no-changes' },
    {
      name: 'a whole-document change',
      text: para,
      edit: () => ['x', [{ ...retype(1), toA: 5, isFullDocument: true }]],
      reason: 'full-replace',
    },
    {
      name: 'a label typed that another definition holds',
      text: 'a[^n]\n\n[^n]: one\n\nb\n\nc\n\nd',
      edit: () => ['a[^n]\n\n[^n]: one\n\nb\n\n[^n]: two\n\nd', [retype(7)]],
      reason: 'global-effect',
    },
    {
      name: 'a link reference definition typed when another one holds the label',
      text: 'a [x][r]\n\n[r]: /one\n\nb\n\nc\n\nd',
      edit: () => ['a [x][r]\n\n[r]: /one\n\nb\n\n[r]: /two\n\nd', [retype(7)]],
      reason: 'global-effect',
    },
    {
      name: 'a note removed while a later definition of its label would take over',
      text: 'a[^n]\n\nb\n\n[^n]: one\n\nc\n\nd\n\n[^n]: two',
      edit: () => ['a[^n]\n\nb\n\nx\n\nc\n\nd\n\n[^n]: two', [retype(5)]],
      reason: 'global-effect',
    },
    {
      name: 'a change list without range',
      text: para,
      edit: () => ['one\n\ntwo?\n\nthree', [{ ...retype(5), toA: 2 }]],
      reason: 'no-dirty-range',
    },
    {
      name: 'a document of one block',
      text: 'just one paragraph',
      edit: () => ['just one paragraph!', [retype(1)]],
      reason: 'full-replace',
    },
    {
      name: 'a fence typed below a first-line fence',
      text: '---\n\na\n\nb\n\nc\n\nd',
      edit: () => ['---\n\na\n\nb\n\n---\n\nd', [retype(7)]],
      reason: 'front-matter',
    },
    {
      name: 'an unclosed fence that would run into the next block',
      text: 'a\n\nb\n\nc\n\nd\n\ne\n\nf',
      edit: () => ['a\n\nb\n\n```\n\nd\n\ne\n\nf', [retype(5)]],
      reason: 'slice-overrun',
    },
    {
      name: 'an opener whose closer lies beyond the slice',
      text: 'a\n\nb\n\nc\n\nd\n\ne\n\n$$',
      edit: () => ['a\n\nb\n\n$$\n\nd\n\ne\n\n$$', [retype(5)]],
      reason: 'slice-overrun',
    },
  ];
  it.each(cases)('refuses $name with "$reason" and leaves the mount as it was', ({ text, edit, reason }) => {
    const s = setup(text);
    const html = s.mount.innerHTML;
    const [next, changes] = edit(s);
    const result = s.session.tryUpdate(s.mount, splitLines(next), s.transformer, logger, changes);
    expect(result.failReason).toBe(reason);
    expect(s.mount.innerHTML).toBe(html);
  });

  // What the slice changes outside itself is rendered again in place: the mount equals a full render.
  it.each([
    ['a heading that shifts the slug of a later one', '# T\n\na\n\nb\n\nc\n\nd\n\ne\n\n# T', 7, '# T'],
    [
      'a reference inserted before existing ones',
      'a\n\nb\n\nc\n\nd[^x] e[^y]\n\n[^x]: X\n[^y]: Y',
      3,
      'b[^y]',
    ],
    ['an edit next to a footnote definition', 'a[^n]\n\n[^n]: note\n\nc\n\nd', 5, 'c!'],
    ['text typed in a note', 'a[^n]\n\nb\n\n[^n]: note\n\nc\n\nd', 5, '[^n]: note!'],
    ["a note's label retyped", 'a[^n] b[^m]\n\nb\n\n[^n]: note\n\nc\n\nd', 5, '[^m]: note'],
    [
      'a link reference definition retyped',
      'a [x][r] [r] ![i][r]\n\nb\n\n[r]: /one\n\nc\n\nd',
      5,
      '[r]: /two',
    ],
    ['a link reference definition removed', 'a [x][r]\n\nb\n\n[r]: /one\n\nc\n\nd', 5, 'gone'],
    ['a note typed anew', 'a[^x] b[^y]\n\nb\n\nc\n\nd\n\ne\n\n[^y]: Y', 7, '[^x]: d'],
    // A list reads a definition after its items as its own lines.
    ['a heading after a list and a note', 'a[^n]\n\n- p\n\n[^n]: note\n\n## H\n\nc', 7, '## Hx'],
    ['text typed in a note after a list', 'a[^n]\n\n- p\n\n[^n]: note\n\n## H\n\nc', 5, '[^n]: note!'],
    ['a list item above its note', 'a [x][r] b[^n]\n\n- p\n\n[^n]: note\n[r]: /u\n\nc', 3, '- q'],
    ['a link definition after a list retyped', 'a [x][r]\n\n- p\n\n[r]: /one\n\nc\n\nd', 5, '[r]: /two'],
    // The third of one heading's slugs is numbered after the two before it and a literal "-1".
    ['a repeated heading typed', '## N\n\n## N-1\n\n## N\n\nb\n\n## N\n\nc', 7, '## N'],
  ])('accepts %s and renders the blocks it changes outside', (_name, text, line, typed) => {
    const s = setup(text);
    const lines = splitLines(text);
    lines[line - 1] = typed;
    const next = lines.join('\n');
    const heading = s.mount.children[s.mount.children.length - 1];
    const result = s.session.tryUpdate(s.mount, splitLines(next), s.transformer, logger, [retype(line)]);
    expect(result.ok).toBe(true);
    const fresh = setup(next);
    expect(stripHashes(s.mount.innerHTML)).toBe(stripHashes(fresh.mount.innerHTML));
    if (text.startsWith('#')) expect(s.mount.children[s.mount.children.length - 1]).toBe(heading);
  });

  it('puts a note typed in into its item, keeping the other items of the section', () => {
    const text = 'a[^x] b[^y] c[^z]\n\nb\n\n[^x]: X\n\nc\n\n[^y]: Y\n\nd\n\n[^z]: Z\n\ne';
    const s = setup(text);
    const lines = splitLines(text);
    const items = () => Array.from(s.mount.querySelectorAll('.dreva-footnote-item'));
    for (const typed of ['[^y]: Y!', '[^y]: Y!!', '[^y]: Y']) {
      const before = items();
      lines[8] = typed;
      const result = s.session.tryUpdate(s.mount, lines.slice(), s.transformer, logger, [retype(9)]);
      expect(result.failReason).toBeUndefined();
      expect(result.ok).toBe(true);
      expect(stripHashes(s.mount.innerHTML)).toBe(stripHashes(setup(lines.join('\n')).mount.innerHTML));
      const after = items();
      expect(after[1].textContent).toContain(typed.slice('[^y]: '.length));
      if (typed === '[^y]: Y!') continue;
      // The item shows the new note in its own element, as every other item does.
      expect(after[1]).toBe(before[1]);
      expect(after[0]).toBe(before[0]);
      expect(after[2]).toBe(before[2]);
    }
  });

  it('refuses without cache and when the mount no longer matches', () => {
    const { transformer, mount, session } = setup(para);
    const fresh = new RenderSession();
    expect(fresh.tryUpdate(mount, ['x'], transformer, logger, [retype(1)]).failReason).toBe('no-cache');
    mount.appendChild(document.createElement('aside'));
    expect(session.tryUpdate(mount, splitLines(para), transformer, logger, [retype(1)]).failReason).toBe(
      'dom-cache-mismatch:dom=4,cache=3',
    );
  });

  it('notices children that other code changed in the mount or the notes list after an update', async () => {
    // Observers hand their records to their callback at a later checkpoint: a change made then
    // is no longer in takeRecords.
    const tick = () => new Promise<void>((resolve) => setTimeout(resolve, 0));
    const { transformer, mount, session } = setup(para);
    const lines = splitLines(para);
    for (const typed of ['one!', 'one']) {
      lines[0] = typed;
      expect(session.tryUpdate(mount, lines.slice(), transformer, logger, [retype(1)]).ok).toBe(true);
    }
    await tick();
    mount.appendChild(document.createElement('aside'));
    await tick();
    lines[0] = 'one!';
    expect(session.tryUpdate(mount, lines.slice(), transformer, logger, [retype(1)]).failReason).toBe(
      'dom-cache-mismatch:dom=4,cache=3',
    );

    // A block after the last note keeps the section outside the parsed slice.
    const text = 'a[^x] b[^y]\n\n[^x]: X\n\nc\n\n[^y]: Y\n\nd\n\ne';
    const s = setup(text);
    const notes = splitLines(text);
    const type = (typed: string) => {
      notes[6] = typed;
      const result = s.session.tryUpdate(s.mount, notes.slice(), s.transformer, logger, [retype(7)]);
      expect(result.ok).toBe(true);
      expect(stripHashes(s.mount.innerHTML)).toBe(stripHashes(setup(notes.join('\n')).mount.innerHTML));
    };
    type('[^y]: Y!');
    type('[^y]: Y!!');
    await tick();
    const item = s.mount.querySelectorAll('.dreva-footnote-item')[1];
    item.replaceWith(item.cloneNode(true));
    await tick();
    type('[^y]: Y!!!');
    expect(s.mount.querySelectorAll('.dreva-footnote-item')[1].textContent).toContain('Y!!!');
  });

  it('accepts an edit undone within the window without touching anything', () => {
    const { transformer, mount, session } = setup(para);
    const spy = vi.spyOn(transformer, 'parseIncremental');
    const result = session.tryUpdate(mount, splitLines(para), transformer, logger, [retype(3)]);
    expect(result).toMatchObject({ ok: true, changedStartLines: [] });
    expect(spy).not.toHaveBeenCalled();
  });

  it.each([
    [new Error('partitionAstByHash: prevHash not found: x_1'), 'partitionAstByHash: prevHash not found: x_1'],
    ['no message', 'parse-incremental-failed'],
  ])('takes the parser error %s as the reason', (thrown, reason) => {
    const { transformer, mount, session } = setup(FOURTEEN);
    const failing: SessionTransformer = {
      renderBlock: (n, r) => transformer.renderBlock(n, r),
      createRenderContext: (store) => transformer.createRenderContext(store),
      createParseSet: (position) => transformer.createParseSet(position),
      registry: transformer.registry,
      parseIncremental: () => {
        throw thrown;
      },
      decideEdit: (checks, edit) => checks.decide(failing, edit),
    };
    expect(
      session.tryUpdate(mount, splitLines(FOURTEEN.replace('C', 'Cx')), failing, logger, [retype(8)])
        .failReason,
    ).toBe(reason);
  });

  it('removes a deleted block and keeps the elements around it', () => {
    const text = 'A\n\nB\n\nC\n\nD\n\nE\n\nF\n\nG';
    const { transformer, mount, session } = setup(text);
    const before = Array.from(mount.children);
    // Line 7 (D) and the blank after it deleted.
    const change: LineChange = {
      fromA: 7,
      toA: 9,
      fromB: 7,
      toB: 7,
      deletedLines: 2,
      insertedLines: 0,
      isFullDocument: false,
    };
    const result = session.tryUpdate(mount, splitLines(text.replace('D\n\n', '')), transformer, logger, [
      change,
    ]);
    expect(result.ok).toBe(true);
    expect(Array.from(mount.children)).toEqual([...before.slice(0, 3), ...before.slice(4)]);
    expect(result.changedStartLines).toEqual([6, 8, 10]);
  });
});

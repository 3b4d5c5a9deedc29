import { describe, expect, it } from 'vitest';
import { createNode } from '../ast';
import { BlockParser, type BlockParseContext, type ParseResult } from '../parser';
import { splitLines } from '../split-lines';
import { MarkdownTransformer } from '../transformer';
import { EditChecks, type EditDecision } from './edit-checks';
import type { LineChange } from './line-change';

// "%% x" opens a block that runs to the next "%%" line; without one the line stays a paragraph.
class FencedPair extends BlockParser {
  constructor() {
    super('pair', true);
  }

  override canOpenAt(lines: readonly string[], index: number): boolean {
    return lines[index].startsWith('%%');
  }

  override parse(lines: readonly string[], index: number, _ctx: BlockParseContext): ParseResult | null {
    for (let i = index + 1; i < lines.length; i++) {
      if (lines[i] === '%%') return { node: createNode('pair', i + 1 - index), nextIndex: i + 1 };
    }
    return null;
  }

  override render(): string {
    return '<div></div>';
  }
}

// Stands for a construct that lives only from the first line to a closing "+++".
class Anchored extends BlockParser {
  constructor() {
    super('anchored', true);
  }

  override canOpenAt(): boolean {
    return false;
  }

  override anchoredAtDocumentStart(): boolean {
    return true;
  }

  override isAnchorLine(line: string): boolean {
    return line === '+++';
  }
}

const transformer = () =>
  new MarkdownTransformer({ blockParsers: { 950: new FencedPair(), 960: new Anchored() } });

// The edit replaces 1-based line `line` of `before` by `lines`.
function decide(before: string, line: number, lines: string[]): { decision: EditDecision; after: string } {
  const t = transformer();
  const root = t.parse(before);
  const oldLines = splitLines(before);
  const newLines = [...oldLines.slice(0, line - 1), ...lines, ...oldLines.slice(line)];
  const change: LineChange = {
    fromA: line,
    toA: line,
    fromB: line,
    toB: line + lines.length - 1,
    deletedLines: 0,
    insertedLines: lines.length - 1,
    isFullDocument: false,
  };
  const decision = t.decideEdit(new EditChecks(), { root, oldLines, newLines, changes: [change] });
  const after = newLines.join('\n');
  if (decision.kind === 'slice') {
    // The tree the slice was parsed into renders as the new text parsed afresh.
    expect(t.render(root)).toBe(transformer().render(transformer().parse(after)));
  }
  return { decision, after };
}

const reason = (d: EditDecision) => (d.kind === 'full' ? d.reason : d.kind);

describe('deciding whether an edit is parsed again as a slice', () => {
  // Each document has blocks enough around the edit for both neighbours to stand clear of it.
  it.each([
    ['a paragraph retyped', 'a\n\nb\n\nc\n\nd\n\ne', 5, ['c2'], 'slice'],
    ['a line break typed in a paragraph', 'a\n\nb\n\nc\n\nd\n\ne', 5, ['c', '', 'x'], 'slice'],
    ['a heading typed', 'a\n\nb\n\nc\n\nd\n\ne', 5, ['# c'], 'slice'],
    [
      'a label defined again below its definition',
      '[a]: /x\n\np\n\nq\n\nr\n\ns',
      7,
      ['[a]: /y'],
      'global-effect',
    ],
    ['an opener above that the edit closes', 'p\n\n%% a\n\nq\n\nr\n\ns\n\nt', 9, ['%%'], 'opener-above'],
    ['an opener that runs past the slice', 'p\n\nq\n\nr\n\ns\n\n%%\n\nt', 5, ['%% a'], 'slice-overrun'],
    ['a closing line typed below an anchored opening', '+++\n\np\n\nq\n\nr\n\ns', 7, ['+++'], 'front-matter'],
    ['the same closing line where no opening stands first', 'o\n\np\n\nq\n\nr\n\ns', 7, ['+++'], 'slice'],
    // A neighbour defines the label again: its definition must not win over the first.
    [
      'a paragraph retyped above a later definition of a label',
      '[a]\n\n[a]: /x\n\nm\n\np\n\nn\n\n[a]: /y\n\nq\n\nr',
      7,
      ['p2'],
      'slice',
    ],
    [
      'a paragraph retyped below a later definition of a label',
      '[a]\n\n[a]: /x\n\n[a]: /y\nm\n\np\n\nn\n\nq',
      8,
      ['p2'],
      'slice',
    ],
  ])('%s: %s', (_name, before, line, lines, expected) => {
    expect(reason(decide(before, line, lines).decision)).toBe(expected);
  });

  it('gives the labels whose link a retyped definition moved, for the blocks that use them', () => {
    const { decision } = decide('[a] and [b]\n\nx\n\n[a]: /x\n\ny\n\n[b]: /y\n\nend', 5, ['[a]: /z']);
    expect(decision.kind).toBe('slice');
    if (decision.kind === 'slice') expect([...decision.relinked]).toEqual(['a']);
  });

  it.each([
    ['no changes', []],
    [
      'a whole-document change',
      [{ fromA: 1, toA: 1, fromB: 1, toB: 1, deletedLines: 0, insertedLines: 0, isFullDocument: true }],
    ],
  ])('refuses %s and leaves the tree as it was', (_name, changes: LineChange[]) => {
    const t = transformer();
    const root = t.parse('a\n\nb');
    const children = root.children;
    const lines = ['a', '', 'b'];
    const decision = t.decideEdit(new EditChecks(), { root, oldLines: lines, newLines: lines, changes });
    expect(decision.kind).toBe('full');
    expect(root.children).toBe(children);
  });

  it('takes an edit undone within one burst as no change', () => {
    const t = transformer();
    const root = t.parse('a\n\nb');
    const lines = ['a', '', 'b'];
    const change = {
      fromA: 3,
      toA: 3,
      fromB: 3,
      toB: 3,
      deletedLines: 0,
      insertedLines: 0,
      isFullDocument: false,
    };
    expect(
      t.decideEdit(new EditChecks(), { root, oldLines: lines, newLines: lines, changes: [change] }).kind,
    ).toBe('unchanged');
  });
});

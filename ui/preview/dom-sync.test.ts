// @vitest-environment happy-dom
import { describe, expect, it } from 'vitest';
import type { AstNode } from '../markdown';
import {
  applyRegion,
  planRegion,
  reorderMount,
  sameContent,
  syncDomFull,
  type RegionResult,
  type SourceLines,
} from './dom-sync';
import { fromAst, type MountedBlock } from './mounted-block';

// A tree is written as one row per top-level block: [content hash, random part, lines, html].
type Row = [string, string, number, string];

function tree(rows: Row[]): AstNode {
  return {
    type: 'root',
    length: rows.reduce((n, r) => n + r[2], 0),
    children: rows.map(([h, r, length, html]) =>
      html === ''
        ? { type: 'blank_line', length, props: { id: `${h}_${r}`, invisible: true } }
        : { type: 'paragraph', length, props: { id: r ? `${h}_${r}` : undefined, html } },
    ),
  };
}

const renderer = {
  renderBlock(node: AstNode): string {
    const id = node.props?.id;
    const html = (node.props?.html as string | undefined) ?? '';
    return id ? html.replace(/^<(\w+)/, `<$1 data-hash="${id}"`) : html;
  },
};
const render = (node: AstNode) => renderer.renderBlock(node);
// The rows hold no footnote references or headings.
const noMarks = () => '';

function mountFull(rows: Row[]): { mount: HTMLElement; blocks: MountedBlock[]; els: Element[] } {
  const mount = document.createElement('div');
  const result = syncDomFull(mount, tree(rows), render, []);
  return { mount, blocks: result.blocks, els: Array.from(mount.children) };
}

// The whole mount as one region: every new block is matched to the old elements or rendered.
function syncRegion(
  mount: Element,
  root: AstNode,
  blocks: MountedBlock[],
  els: Element[],
  sources: SourceLines,
): RegionResult {
  const plan = planRegion(mount, fromAst(root), render, blocks, els, sameContent(sources, noMarks));
  const change = {
    blocks: blocks.slice(),
    elements: els.slice(),
    lo: 0,
    hi: blocks.length,
    plan,
    lineDelta: 0,
  };
  const result = applyRegion(mount, change);
  if (!result) throw new Error('the mount around the region moved');
  return result;
}

describe('a region put into the mount', () => {
  it('keeps element identity when blocks are reordered', () => {
    const { mount, blocks, els } = mountFull([
      ['a', 'r1', 1, '<p>A</p>'],
      ['0', 'b1', 1, ''],
      ['b', 'r2', 1, '<p>B</p>'],
      ['0', 'b2', 1, ''],
      ['c', 'r3', 1, '<p>C</p>'],
    ]);
    // C moved to the top with fresh ids; its lines are the same text.
    const lines = ['A', '', 'B', '', 'C'];
    const moved = ['C', '', 'A', '', 'B'];
    const result = syncRegion(
      mount,
      tree([
        ['c', 'n3', 1, '<p>C</p>'],
        ['0', 'n4', 1, ''],
        ['a', 'r1', 1, '<p>A</p>'],
        ['0', 'n5', 1, ''],
        ['b', 'n2', 1, '<p>B</p>'],
      ]),
      blocks,
      els,
      { oldLines: lines, newLines: moved },
    );
    expect(Array.from(mount.children)).toEqual([els[2], els[0], els[1]]);
    expect(result.replacedCount).toBe(0);
    expect(result.changedStartLines).toEqual([0, 2, 4]);
    expect(mount.children[0].getAttribute('data-hash')).toBe('c_n3');
    expect(result.blocks.map((b) => b.renderedHtml)).toEqual(['<p>C</p>', '<p>A</p>', '<p>B</p>']);
  });

  it('reports every moved block after a line inserted at the top', () => {
    const { mount, blocks, els } = mountFull([
      ['a', 'r1', 1, '<p>A</p>'],
      ['0', 'b1', 1, ''],
      ['b', 'r2', 1, '<p>B</p>'],
    ]);
    const result = syncRegion(
      mount,
      tree([
        ['x', 'n0', 1, '<h1>X</h1>'],
        ['a', 'r1', 1, '<p>A</p>'],
        ['0', 'b1', 1, ''],
        ['b', 'r2', 1, '<p>B</p>'],
      ]),
      blocks,
      els,
      { oldLines: ['A', '', 'B'], newLines: ['X', 'A', '', 'B'] },
    );
    expect(Array.from(mount.children).slice(1)).toEqual(els);
    expect(result.changedStartLines).toEqual([0, 1, 3]);
    expect(result.replacedCount).toBe(1);
  });

  it('gives the first old element of two equal paragraphs to the one that remains', () => {
    const { mount, blocks, els } = mountFull([
      ['p', 'r1', 1, '<p>same</p>'],
      ['0', 'b1', 1, ''],
      ['p', 'r2', 1, '<p>same</p>'],
    ]);
    syncRegion(mount, tree([['p', 'n1', 1, '<p>same</p>']]), blocks, els, {
      oldLines: ['same', '', 'same'],
      newLines: ['same'],
    });
    expect(Array.from(mount.children)).toEqual([els[0]]);
    expect(els[1].isConnected).toBe(false);
  });

  it('does not reuse by content hash when the lines differ (a line split or joined)', () => {
    // "ab" + "c" and "abc" share a content hash; the element must show the new text.
    const { mount, blocks, els } = mountFull([['h', 'r1', 2, '<p>ab\nc</p>']]);
    const result = syncRegion(mount, tree([['h', 'n1', 1, '<p>abc</p>']]), blocks, els, {
      oldLines: ['ab', 'c'],
      newLines: ['abc'],
    });
    expect(mount.children[0]).not.toBe(els[0]);
    expect(mount.innerHTML).toBe('<p data-hash="h_n1">abc</p>');
    expect(result.replacedCount).toBe(1);
  });

  it('leaves out blocks that render to nothing or to more than one element', () => {
    const { mount, blocks, els } = mountFull([['a', 'r1', 1, '<p>A</p>']]);
    const result = syncRegion(
      mount,
      tree([
        ['a', 'r1', 1, '<p>A</p>'],
        ['e', 'n1', 1, '   '],
        ['t', 'n2', 1, '<img src="x"><img src="y">'],
        ['u', 'n3', 1, 'just text'],
        ['z', 'n4', 1, '<p>Z</p>'],
      ]),
      blocks,
      els,
      { oldLines: ['A'], newLines: ['A', '', '', '', 'Z'] },
    );
    expect(result.blocks.map((b) => b.hash)).toEqual(['a_r1', 'z_n4']);
    expect(mount.children.length).toBe(2);
  });
});

describe('syncDomFull', () => {
  it('reuses elements whose HTML is unchanged, by HTML alone, and the id-less footnotes section', () => {
    const footnotes = '<div class="dreva-footnotes"><ol><li>n</li></ol></div>';
    const { mount, blocks, els } = mountFull([
      ['a', 'r1', 1, '<p>A</p>'],
      ['b', 'r2', 1, '<p>B</p>'],
      ['f', '', 0, footnotes],
    ]);
    const result = syncDomFull(
      mount,
      tree([
        ['a', 'n1', 1, '<p>A</p>'],
        ['b', 'n2', 1, '<p>B2</p>'],
        ['f', '', 0, footnotes],
      ]),
      render,
      blocks,
    );
    expect(mount.children[0]).toBe(els[0]);
    expect(mount.children[0].getAttribute('data-hash')).toBe('a_n1');
    expect(mount.children[1]).not.toBe(els[1]);
    expect(mount.children[2]).toBe(els[2]);
    expect(result.replacedCount).toBe(1);
  });

  it('rebuilds every element when the previous state does not match the mount', () => {
    const { mount, blocks, els } = mountFull([['a', 'r1', 1, '<p>A</p>']]);
    mount.appendChild(document.createElement('aside'));
    const result = syncDomFull(mount, tree([['a', 'n1', 1, '<p>A</p>']]), render, blocks);
    expect(mount.children.length).toBe(1);
    expect(mount.children[0]).not.toBe(els[0]);
    expect(result.replacedCount).toBe(1);
  });
});

describe('reorderMount', () => {
  const make = (n: number) =>
    Array.from({ length: n }, (_, i) => Object.assign(document.createElement('p'), { id: `e${i}` }));
  const ids = (mount: Element) => Array.from(mount.children).map((e) => e.id);

  it.each([
    ['a move to the front', [3, 0, 1, 2, 4]],
    ['a removal and an insertion in the middle', [0, 1, 5, 3, 4]],
    ['a reversal', [4, 3, 2, 1, 0]],
    ['nothing', [0, 1, 2, 3, 4]],
  ])('gives exactly the list after %s, from the DOM or from a record', (_name, order) => {
    for (const useRecord of [false, true]) {
      const mount = document.createElement('div');
      const els = make(6);
      mount.append(...els.slice(0, 5));
      const target = order.map((i) => els[i]);
      reorderMount(mount, target, useRecord ? els.slice(0, 5) : undefined);
      expect(ids(mount)).toEqual(order.map((i) => `e${i}`));
    }
  });

  it('falls back to the DOM when a record misses a child other code put there', () => {
    const mount = document.createElement('div');
    const els = make(3);
    mount.append(els[0], els[1], els[2]);
    const foreign = document.createElement('aside');
    els[1].replaceWith(foreign);
    reorderMount(mount, [els[0], els[1], els[2]], els);
    expect(Array.from(mount.children)).toEqual(els);
  });
});

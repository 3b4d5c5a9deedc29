// @vitest-environment happy-dom
import { EditorState } from '@codemirror/state';
import { expect, it, vi } from 'vitest';
import { changeDocs, lineChangesOf } from './line-changes';
import { PARTED_RENDER_CHARS } from './renderer-code';
import { heldIdle } from './testing/held-idle';
import { testRenderers } from '../dialect/testing/preview-renderers';

const normalise = (html: string) => html.replace(/\s+data-hash="[^"]*"/g, '');

const renderer = testRenderers();

// A paragraph of links defined further down, of many more inline nodes than a block of the
// first lines takes in at once: the rest follow it in parts.
const LINKS = 2100;
const links = Array.from({ length: LINKS }, (_, i) => `See [l][r${i}].`).join('\n');
const defs = Array.from({ length: LINKS }, (_, i) => `[r${i}]: https://e.com/${i}`).join('\n');
const PARAGRAPH = `${links}\n\n${'A paragraph between.\n\n'.repeat(PARTED_RENDER_CHARS / 20)}${defs}\n`;
// A table of many more cells than a part takes, in a text shorter than one rendered in parts for
// its length: its rows follow its first ones in parts.
const ROWS = 2000;
const TABLE = [
  `|${'h|'.repeat(10)}`,
  `|${'-|'.repeat(10)}`,
  ...Array.from(
    { length: ROWS },
    (_, r) => `|${Array.from({ length: 10 }, (_, c) => `${r}.${c}|`).join('')}`,
  ),
  '',
  'After the table.',
  '',
].join('\n');

// Each document while its long block holds only some of its nodes, and where an edit goes in its
// last node and below the block.
const DOCUMENTS = {
  paragraph: {
    text: PARAGRAPH,
    partly: (mount: Element) => {
      const p = mount.firstElementChild;
      return p?.localName === 'p' && p.querySelector('a') !== null && p.childNodes.length < 2 * LINKS + 1;
    },
    inLast: (text: string) => text.indexOf(`[r${LINKS - 1}]`) + 2,
    below: (text: string) => text.indexOf('[r0]:'),
  },
  table: {
    text: TABLE,
    partly: (mount: Element) => {
      const rows = mount.querySelectorAll('table > tbody > tr').length;
      return rows > 0 && rows < ROWS;
    },
    inLast: (text: string) => text.indexOf(`|${ROWS - 1}.5|`) + 2,
    below: (text: string) => text.indexOf('After'),
  },
  'table further down': {
    text: 'A paragraph above.\n\n'.repeat(200) + TABLE,
    partly: (mount: Element) => {
      const rows = mount.querySelectorAll('table > tbody > tr').length;
      return rows > 0 && rows < ROWS;
    },
    inLast: (text: string) => text.indexOf(`|${ROWS - 1}.5|`) + 2,
    below: (text: string) => text.indexOf('After'),
  },
};
type Edit = 'inLast' | 'below' | null;

it.each(
  Object.keys(DOCUMENTS).flatMap((doc) => [
    [doc, 'is built in idle slices', null, false],
    [doc, 'takes an edit in its last node', 'inLast', false],
    [doc, 'takes an edit below it', 'below', false],
    // A full render keeps the elements whose HTML it gives again: the block's must show all of it.
    [doc, 'takes a full render with an edit below it', 'below', true],
  ]) as [keyof typeof DOCUMENTS, string, Edit, boolean][],
)('a long %s that goes in after its first nodes %s and ends as the whole render', (name, _, edit, full) => {
  const { text, partly, ...edits } = DOCUMENTS[name];
  const runIdle = heldIdle();
  try {
    const { mount, r } = renderer();
    let state = EditorState.create({ doc: text });
    // The first view is out while the block still takes its nodes.
    let seen = false;
    r.renderInParts(state.doc.toString(), (finish) => {
      finish();
      seen = partly(mount);
    });
    while (!seen && runIdle());
    expect(r.isBuilding).toBe(true);
    expect(seen, 'the first view came with the whole block').toBe(true);
    if (edit) {
      const tr = state.update({ changes: { from: edits[edit](state.doc.toString()), insert: 'x' } });
      state = tr.state;
      if (full) r.renderFull(state.doc.toString());
      else r.render(state.doc.toString(), lineChangesOf([tr]), changeDocs([tr]));
    }
    while (runIdle());
    expect(r.isBuilding).toBe(false);
    const fresh = renderer();
    fresh.r.renderFull(state.doc.toString());
    expect(normalise(mount.innerHTML)).toBe(normalise(fresh.mount.innerHTML));
  } finally {
    vi.unstubAllGlobals();
  }
});

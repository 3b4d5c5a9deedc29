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
const TEXT = `${links}\n\n${'A paragraph between.\n\n'.repeat(PARTED_RENDER_CHARS / 20)}${defs}\n`;
// The paragraph while it holds only some of its nodes.
const partlyMounted = (mount: Element) => {
  const p = mount.firstElementChild;
  return p?.localName === 'p' && p.querySelector('a') !== null && p.childNodes.length < 2 * LINKS + 1;
};

it.each([
  ['is built in idle slices', null, false],
  ['takes an edit in its last link', (text: string) => text.indexOf(`[r${LINKS - 1}]`) + 2, false],
  ['takes an edit below it', (text: string) => text.indexOf('[r0]:'), false],
  // A full render keeps the elements whose HTML it gives again: the paragraph's must show all of it.
  ['takes a full render with an edit below it', (text: string) => text.indexOf('[r0]:'), true],
])(
  'a long paragraph that goes in after its first nodes %s and ends as the whole render',
  (_, editAt, full) => {
    const runIdle = heldIdle();
    try {
      const { mount, r } = renderer();
      let state = EditorState.create({ doc: TEXT });
      // The first view is out while the paragraph still takes its nodes.
      let seen = false;
      r.renderInParts(state.doc.toString(), (finish) => {
        finish();
        seen = partlyMounted(mount);
      });
      while (!seen && runIdle());
      expect(r.isBuilding).toBe(true);
      expect(seen, 'the first view came with the whole paragraph').toBe(true);
      if (editAt) {
        const tr = state.update({ changes: { from: editAt(state.doc.toString()), insert: 'x' } });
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
  },
);

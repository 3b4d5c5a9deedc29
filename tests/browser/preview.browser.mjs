import assert from 'node:assert/strict';
import { GRAPHS } from './lib/graphs.mjs';

const PAGE = 'preview.html';

async function waitHydrated(page) {
  await page.waitForFunction(
    () =>
      document.querySelector('span.dreva-math-latex[data-dreva-hydrated="math"] .katex') &&
      document.querySelector('div.dreva-math-latex[data-dreva-hydrated="math"] .katex-display') &&
      document.querySelector('.dreva-mermaid__svg svg') &&
      document.querySelector('.dreva-echarts__canvas canvas'),
    null,
    { timeout: 20000 },
  );
}

async function hydrationRun(page, withBase) {
  const scripts = [];
  page.on('request', (r) => {
    if (r.resourceType() === 'script') scripts.push(r.url());
  });
  const fonts = [];
  page.on('response', (r) => {
    if (/\.(woff2?|ttf)$/.test(new URL(r.url()).pathname)) fonts.push([r.url(), r.status()]);
  });
  const before = scripts.length;
  if (withBase) await page.evaluate(() => window.t.setBase('dreva-file://localhost/home/user/docs/'));
  await page.evaluate((text) => window.t.setText(text), GRAPHS);
  await waitHydrated(page);
  await page.evaluate(() => document.fonts.ready);
  const state = await page.evaluate(() => ({
    fallbacks: document.querySelectorAll('.dreva-graph-fallback').length,
    violations: window.t.violations,
    katexFont: document.fonts.check('16px KaTeX_Main'),
    baseURI: document.baseURI,
  }));
  assert.equal(state.fallbacks, 0);
  assert.deepEqual(state.violations, []);
  assert.equal(state.katexFont, true);
  if (withBase) assert.match(state.baseURI, /^dreva-file:/);
  // Engines arrive as chunks of their own, requested only once a block needs them.
  assert.ok(scripts.length - before >= 3, `engine chunks requested: ${scripts.slice(before).join(', ')}`);
  assert.ok(fonts.length > 0 && fonts.every(([, status]) => status === 200), JSON.stringify(fonts));
}

// Forty sections: a heading and a paragraph of six lines each, one blank line between blocks. The
// lines are short, so the editor's height estimates of lines not yet drawn are exact.
const LONG = Array.from({ length: 40 }, (_, i) =>
  [`## Section ${i}`, '', ...Array.from({ length: 6 }, (_, k) => `Line ${k} of section ${i}.`)].join('\n'),
).join('\n\n');

const frames = (page) =>
  page.evaluate(
    () => new Promise((r) => window.requestAnimationFrame(() => window.requestAnimationFrame(r))),
  );
const settle = async (page) => {
  await frames(page);
  await page.waitForTimeout(120);
};
// Waits until neither pane's scroll top changes from one pair of frames to the next.
const steady = async (page) => {
  let last = await tops(page);
  for (let i = 0; i < 100; i++) {
    await frames(page);
    const now = await tops(page);
    if (now.editor === last.editor && now.preview === last.preview) return;
    last = now;
  }
};
// The user scrolls a pane: a wheel on it, then its new scroll top. `moved` leaves the wheel out, as
// a layout change or the other pane's mapping moves it.
const editorScroll = (page, top, user = true) =>
  page.evaluate(
    ([t, wheel]) => {
      const el = window.t.editor.getScrollDOM();
      if (wheel) el.dispatchEvent(new window.WheelEvent('wheel', { bubbles: true }));
      el.scrollTop = t;
    },
    [top, user],
  );
const previewScroll = (page, top, user = true) =>
  page.evaluate(
    ([t, wheel]) => {
      const el = document.querySelector('.dreva-preview');
      if (wheel) el.dispatchEvent(new window.WheelEvent('wheel', { bubbles: true }));
      el.scrollTop = t;
    },
    [top, user],
  );
// Waits until the sync takes a scroll of either pane as the user's again: a pane's scroll right
// after it drove the other is read as that drive's echo.
const unlocked = (page) =>
  page.waitForFunction(() => !window.t.sync['isSyncingRight'] && !window.t.sync['isSyncingLeft']);
const tops = (page) =>
  page.evaluate(() => ({
    editor: window.t.editor.getScrollDOM().scrollTop,
    preview: document.querySelector('.dreva-preview').scrollTop,
  }));
// The editor's scroll top at which a 1-based line is the first one shown.
const lineTop = (page, line) =>
  page.evaluate((n) => {
    const view = window.t.editor.getView();
    return view.lineBlockAt(view.state.doc.line(n).from).top;
  }, line);
const blockTop = (page, index) =>
  page.evaluate((i) => document.querySelector('.dreva-render').children[i].offsetTop, index);

// Scroll positions are whole pixels, layout offsets need not be.
const near = (actual, expected) =>
  assert.ok(Math.abs(actual - expected) <= 1, `${actual} is not ${expected}`);

// Replaces the first FIND of the editor's text by REPLACE, for each pair of EDITS, in one change
// through the editor, and waits for its render.
const typeAndRender = (page, edits) =>
  page.evaluate(async (pairs) => {
    const view = window.t.editor.getView();
    const text = view.state.doc.toString();
    const changes = pairs.map(([find, insert]) => {
      const from = text.indexOf(find);
      if (from < 0) throw new Error(`not found: ${find}`);
      return { from, to: from + find.length, insert };
    });
    const before = window.t.rendered.length;
    view.dispatch({ changes });
    while (window.t.rendered.length === before) await new Promise((w) => setTimeout(w, 10));
  }, edits);

// NOTES paragraphs of one reference each, then their notes: one block of notes after them.
const withNotes = (notes) => [
  ...Array.from({ length: notes }, (_, i) => `Note[^${i + 1}].`),
  ...Array.from({ length: notes }, (_, i) => `[^${i + 1}]: Text of note ${i + 1}.`),
];

// The notes of the preview: how many, those laid out (index and top in the scroller) and the
// numbers the laid-out ones take in their style.
const notesState = (page) =>
  page.evaluate(() => {
    const pv = document.querySelector('.dreva-preview');
    const items = Array.from(document.querySelectorAll('.dreva-footnote-item'));
    const laidOut = items.filter((li) => !li.hasAttribute('data-dreva-offscreen'));
    const base = pv.getBoundingClientRect().top - pv.scrollTop;
    return {
      items: items.length,
      laidOut: laidOut.map((li) => [items.indexOf(li), li.getBoundingClientRect().top - base]),
      numbered: laidOut.map((li) => li.style.counterSet).filter(Boolean),
      html: window.t.rendered.at(-1).html,
      scrollTop: pv.scrollTop,
      clientHeight: pv.clientHeight,
      scrollHeight: pv.scrollHeight,
    };
  });

async function loadLong(page) {
  await page.evaluate((text) => window.t.setText(text), LONG);
  await settle(page);
}

export default [
  {
    name: 'scrolling the editor to a block shows that block at the top of the preview',
    page: PAGE,
    async run({ page }) {
      await loadLong(page);
      // Section 10's paragraph: heading and paragraph are blocks 20 and 21; the paragraph starts
      // on line 10 * 9 + 3 (1-based).
      const para = 10 * 9 + 3;
      await editorScroll(page, await lineTop(page, para));
      await settle(page);
      near((await tops(page)).preview, await blockTop(page, 21));
      // Further down inside the same paragraph the preview stays where it is.
      await editorScroll(page, await lineTop(page, para + 3));
      await settle(page);
      near((await tops(page)).preview, await blockTop(page, 21));
      // The editor's echo of this mapping must not have moved the editor back.
      near((await tops(page)).editor, await lineTop(page, para + 3));
    },
  },
  {
    name: 'the editor at its bottom or top edge takes the preview to its bottom or top',
    page: PAGE,
    async run({ page }) {
      await loadLong(page);
      await editorScroll(page, 1e6);
      await settle(page);
      const bottom = await page.evaluate(() => {
        const p = document.querySelector('.dreva-preview');
        return p.scrollHeight - p.clientHeight;
      });
      assert.ok(Math.abs((await tops(page)).preview - bottom) <= 1);
      await page.waitForTimeout(100);
      await editorScroll(page, 3);
      await settle(page);
      assert.equal((await tops(page)).preview, 0);
    },
  },
  {
    name: 'scrolling the preview to 8 px below a block top takes the editor to that block',
    page: PAGE,
    async run({ page }) {
      await loadLong(page);
      // Headings are drawn taller than other lines: let the editor measure every line once, so
      // that the line tops it reports are the ones it scrolls to.
      for (let top = 0; top < 6000; top += 400) {
        await editorScroll(page, top);
        await frames(page);
      }
      await unlocked(page);
      await previewScroll(page, (await blockTop(page, 31)) + 8);
      await settle(page);
      // Block 31 is section 15's paragraph, starting on line 15 * 9 + 3.
      near((await tops(page)).editor, await lineTop(page, 15 * 9 + 3));
    },
  },
  {
    name: "a pane moved without the user's hand on it drives nothing, either way",
    page: PAGE,
    async run({ page }) {
      await loadLong(page);
      const para = 10 * 9 + 3;
      await editorScroll(page, await lineTop(page, para));
      await steady(page);
      const led = await tops(page);
      // A drawing above changed height: the preview moves under the editor's lead.
      await previewScroll(page, led.preview + 300, false);
      await settle(page);
      near((await tops(page)).editor, led.editor);
      await previewScroll(page, await blockTop(page, 31));
      await steady(page);
      const led2 = await tops(page);
      near(led2.editor, await lineTop(page, 15 * 9 + 3));
      // The editor corrects its own scroll top after measuring lines: the preview stays.
      await editorScroll(page, led2.editor + 40, false);
      await settle(page);
      near((await tops(page)).preview, led2.preview);
    },
  },
  {
    name: 'a pane hidden by the layout moves neither pane: the one left stays where it was',
    page: PAGE,
    async run({ page }) {
      await loadLong(page);
      const layout = (mode) =>
        page.evaluate(
          (m) => (document.querySelector('.dreva-body').className = `dreva-body dreva-body--${m}`),
          mode,
        );
      // The editor at the top leads; hidden, it reads as scrolled to its end.
      await layout('preview');
      await steady(page);
      assert.equal((await tops(page)).preview, 0);
      await layout('split');
      // Every line measured once, so the editor's line tops hold (as above).
      for (let top = 0; top < 6000; top += 400) {
        await editorScroll(page, top);
        await frames(page);
      }
      await steady(page);
      await unlocked(page);
      // The preview leads from a block in the middle; hidden, it reads as scrolled to its end too.
      await previewScroll(page, await blockTop(page, 31));
      await steady(page);
      const led = await tops(page);
      near(led.editor, await lineTop(page, 15 * 9 + 3));
      await layout('edit');
      await steady(page);
      near((await tops(page)).editor, led.editor);
    },
  },
  {
    name: 'after a pane changes width the preview is mapped again to the block at the editor top',
    page: PAGE,
    async run({ page }) {
      await loadLong(page);
      const para = 20 * 9 + 3;
      await editorScroll(page, await lineTop(page, para));
      await steady(page);
      // A narrow preview wraps every paragraph onto more lines: the block moves down. Chromium's
      // scroll anchoring would follow it on its own; WebKit has none, so neither has the test.
      await page.evaluate(() => {
        const pv = document.querySelector('.dreva-preview');
        pv.style.overflowAnchor = 'none';
        pv.style.setProperty('flex', '0 0 140px', 'important');
        pv.style.setProperty('width', '140px', 'important');
      });
      await steady(page);
      const block = await page.evaluate(() => {
        const children = document.querySelector('.dreva-render').children;
        return children[41].offsetTop;
      });
      near((await tops(page)).preview, block);
    },
  },
  {
    name: 'an outline click ends with the heading at the top though a drawing above grew meanwhile',
    page: PAGE,
    async run({ page }) {
      await loadLong(page);
      const id = await page.evaluate(() => window.t.rendered.at(-1).toc[30].id);
      await page.evaluate((target) => {
        window.t.bus.emit('sidebar:toc-click', { id: target });
        // Halfway there, a block near the top grows by 200 px.
        window.requestAnimationFrame(() =>
          window.requestAnimationFrame(() => {
            document.querySelector('.dreva-render').children[3].style.paddingBottom = '200px';
          }),
        );
      }, id);
      await page.waitForFunction(
        (target) => {
          const pv = document.querySelector('.dreva-preview');
          return Math.abs(pv.scrollTop - document.getElementById(target).offsetTop) <= 1;
        },
        id,
        { timeout: 5000 },
      );
      await steady(page);
      const gap = await page.evaluate(
        (target) =>
          document.getElementById(target).offsetTop - document.querySelector('.dreva-preview').scrollTop,
        id,
      );
      near(gap, 0);
    },
  },
  {
    name: 'an outline click scrolls the preview smoothly to the heading; an unknown id does nothing',
    page: PAGE,
    async run({ page }) {
      await loadLong(page);
      const toc = await page.evaluate(() => window.t.rendered.at(-1).toc.map((i) => i.id));
      assert.equal(toc.length, 40);
      await page.evaluate((id) => window.t.bus.emit('sidebar:toc-click', { id }), toc[20]);
      const want = await page.evaluate((id) => document.getElementById(id).offsetTop, toc[20]);
      await page.waitForFunction(
        (w) => Math.abs(document.querySelector('.dreva-preview').scrollTop - w) <= 1,
        want,
        {
          timeout: 5000,
        },
      );
      // The editor follows through the preview's scroll events, to section 20's heading (line
      // 20 * 9 + 1); only when both panes have stopped is the position worth comparing.
      await page.waitForFunction(
        (line) => {
          const view = window.t.editor.getView();
          const top = view.lineBlockAtHeight(window.t.editor.getScrollDOM().scrollTop + 1);
          return view.state.doc.lineAt(top.from).number === line;
        },
        20 * 9 + 1,
        { timeout: 5000 },
      );
      await steady(page);
      const before = await tops(page);
      await page.evaluate(() => window.t.bus.emit('sidebar:toc-click', { id: 'no-such-heading' }));
      await page.evaluate(() => window.t.bus.emit('sidebar:toc-click', { id: '' }));
      await settle(page);
      assert.deepEqual(await tops(page), before);
    },
  },

  {
    name: 'a long preview leaves far blocks out of the layout, keeps its height, and every reader still reaches them',
    page: PAGE,
    async run({ page }) {
      // 500 sections of a heading and a paragraph of one to seven short lines (the editor's
      // height estimates of lines not yet drawn stay exact); the first paragraph links to the
      // last heading.
      const text = [
        '[to the end](#Part-499)',
        ...Array.from({ length: 500 }, (_, i) =>
          [
            `## Part ${i}`,
            '',
            ...Array.from({ length: 1 + (i % 7) }, (_, k) => `Line ${k} of part ${i}.`),
          ].join('\n'),
        ),
      ].join('\n\n');
      await page.evaluate((t) => window.t.setText(t), text);
      await settle(page);
      const state = await page.evaluate(() => {
        const render = document.querySelector('.dreva-render');
        const pv = document.querySelector('.dreva-preview');
        // The same blocks, all laid out, at the same width: the height the spacers must keep.
        const { height: full, tops } = window.t.wholeLayout();
        return {
          blocks: render.children.length,
          out: render.querySelectorAll(':scope > [data-dreva-offscreen]').length,
          // The spacers stand beside the content, in the scroller.
          height: pv.scrollHeight,
          full,
          tops,
          html: window.t.rendered.at(-1).html.includes('data-dreva-offscreen'),
        };
      });
      assert.equal(state.blocks, 1001);
      assert.ok(state.out > 900, `${state.out} blocks out of the layout`);
      assert.ok(Math.abs(state.height - state.full) <= 2, `${state.height} against ${state.full}`);
      assert.equal(state.html, false);
      // The preview scrolled far down lays out the blocks there at their true places, and the
      // block at its top is the one scroll sync reads there.
      const block = 2 + 300 * 2;
      await previewScroll(page, state.tops[block] + 8);
      await steady(page);
      near(await blockTop(page, block), state.tops[block]);
      const line = await page.evaluate(() => window.t.sync.getLineForPreviewScroll());
      assert.equal(line, await page.evaluate((b) => window.t.rendered.at(-1).blocks[b].startLine, block));
      // The outline's jump to a heading out of the layout ends with it at the top, also after the
      // pane narrowed and the blocks out of the layout wrap otherwise than they were measured.
      await page.evaluate(() => {
        const pv = document.querySelector('.dreva-preview');
        pv.style.setProperty('flex', '0 0 300px', 'important');
        pv.style.setProperty('width', '300px', 'important');
      });
      await steady(page);
      await page.evaluate(() => window.t.bus.emit('sidebar:toc-click', { id: 'Part-20' }));
      await page.waitForFunction(
        () => {
          const h = document.getElementById('Part-20');
          const pv = document.querySelector('.dreva-preview');
          return !h.hasAttribute('data-dreva-offscreen') && Math.abs(pv.scrollTop - h.offsetTop) <= 1;
        },
        null,
        { timeout: 5000 },
      );
      // A link to a place out of the layout scrolls there.
      await previewScroll(page, 0);
      await steady(page);
      await page.click('.dreva-render a[href="#Part-499"]');
      await page.waitForFunction(
        () => {
          const h = document.getElementById('Part-499');
          const pv = document.querySelector('.dreva-preview');
          const last = Math.min(h.offsetTop, pv.scrollHeight - pv.clientHeight);
          return !h.hasAttribute('data-dreva-offscreen') && Math.abs(pv.scrollTop - last) <= 1;
        },
        null,
        { timeout: 5000 },
      );
    },
  },
  {
    name: 'a long notes list leaves far notes out of the layout, numbers and places the rest as laid out whole, and a note link reaches its note',
    page: PAGE,
    async run({ page }) {
      // 700 notes after 700 blocks, and the first paragraph links to a note far down.
      const notes = 700;
      const text = ['[to a note](#footnote-650)', ...withNotes(notes)].join('\n\n');
      await page.evaluate((t) => window.t.setText(t), text);
      await settle(page);
      // Where a copy laid out whole, at the same width, puts the top of each note.
      const full = await page.evaluate(() => window.t.wholeLayout());
      const state = () => notesState(page);
      let now = await state();
      assert.equal(now.items, notes);
      assert.ok(now.laidOut.length < 200, `${now.laidOut.length} notes laid out`);
      assert.doesNotMatch(now.html, /data-dreva-offscreen|counter-set|style=/);
      // At the notes, those in view are laid out where a whole layout has them, and the first of
      // them after notes left out counts on from those.
      await previewScroll(page, full.notes[500]);
      await steady(page);
      now = await state();
      assert.ok(
        now.laidOut.some(([i]) => i === 500),
        `note 501 laid out: ${now.laidOut.map(([i]) => i)}`,
      );
      for (const [i, top] of now.laidOut) near(top, full.notes[i]);
      const [first] = now.laidOut;
      assert.ok(first[0] > 0);
      assert.deepEqual(now.numbered, [`list-item ${first[0] + 1}`]);
      assert.ok(Math.abs(now.scrollHeight - full.height) <= 2, `${now.scrollHeight} against ${full.height}`);
      // A link to a note out of the layout lands on it.
      await previewScroll(page, 0);
      await steady(page);
      await page.click('.dreva-render a[href="#footnote-650"]');
      await page.waitForFunction(
        () => {
          const li = document.getElementById('footnote-650');
          const pv = document.querySelector('.dreva-preview');
          const at = li.getBoundingClientRect().top - pv.getBoundingClientRect().top;
          return !li.hasAttribute('data-dreva-offscreen') && Math.abs(at) <= 1;
        },
        null,
        { timeout: 5000 },
      );
    },
  },
  {
    name: 'edits in and far from the view keep far blocks out of the layout and every block where a full layout has it',
    page: PAGE,
    async run({ page }) {
      const section = (i, lines) =>
        [`## Part ${i}`, '', ...Array.from({ length: lines }, (_, k) => `Line ${k} of part ${i}.`)].join(
          '\n',
        );
      const text = Array.from({ length: 500 }, (_, i) => section(i, 1 + (i % 7))).join('\n\n');
      await page.evaluate((t) => window.t.setText(t), text);
      await settle(page);
      await previewScroll(page, await page.evaluate(() => window.t.offscreen.topAt(600)));
      await steady(page);
      // Each edit goes through the editor and waits for its render: a paragraph in view becomes
      // two, a section comes in far below the view and one goes far above it, a word changes in
      // view, a block in view goes, and one change renames a heading far above the view and one
      // far below it (the blocks between them are all that the render replaced).
      const edits = [
        [['Line 0 of part 300.', 'Line 0 of part 300.\n\nA new paragraph in view.']],
        [['## Part 480', `${section('new', 5)}\n\n## Part 480`]],
        [[`${section(10, 4)}\n\n`, '']],
        [['Line 0 of part 301.', 'Line 0 of part 301, longer now.']],
        [['\n\nA new paragraph in view.', '']],
        [
          ['## Part 20\n', '## Part 20, renamed\n'],
          ['## Part 470\n', '## Part 470, renamed\n'],
        ],
      ];
      for (const edit of edits) {
        await typeAndRender(page, edit);
        await steady(page);
        const state = await page.evaluate(() => {
          const render = document.querySelector('.dreva-render');
          const pv = document.querySelector('.dreva-preview');
          const kids = Array.from(render.children);
          const laid = kids.flatMap((el, i) => (el.hasAttribute('data-dreva-offscreen') ? [] : [i]));
          const { height: full, tops } = window.t.wholeLayout();
          const first = kids[laid[0]];
          const last = kids[laid.at(-1)];
          return {
            blocks: kids.length,
            laid,
            covered:
              first.offsetTop <= pv.scrollTop &&
              last.offsetTop + last.offsetHeight >= pv.scrollTop + pv.clientHeight,
            // The spacers stand beside the content, in the scroller.
            height: pv.scrollHeight,
            full,
            misplaced: tops.flatMap((top, i) => {
              const at = window.t.offscreen.topAt(i);
              return Math.abs(at - top) <= 2 ? [] : [`block ${i} at ${at}, not ${top}`];
            }),
          };
        });
        const { laid } = state;
        assert.ok(
          laid.length > 0 && laid.length < state.blocks / 2,
          `${laid.length} of ${state.blocks} laid out`,
        );
        assert.equal(laid.at(-1) - laid[0] + 1, laid.length, 'the blocks laid out are one run');
        assert.ok(state.covered, 'the blocks laid out cover the view');
        assert.ok(
          Math.abs(state.height - state.full) <= 2,
          `edit ${edit[0][0].slice(0, 12)}: ${state.height} against ${state.full} ${state.misplaced.slice(0, 3)}`,
        );
        assert.deepEqual(state.misplaced.slice(0, 5), []);
      }
    },
  },
  {
    name: 'a block put in far from the view whose margins collapse through its children is placed where a full layout has it',
    page: PAGE,
    async run({ page }) {
      const section = (i) =>
        [
          `## Part ${i}`,
          '',
          ...Array.from({ length: 1 + (i % 5) }, (_, k) => `Line ${k} of part ${i}.`),
        ].join('\n');
      await page.evaluate(
        (t) => window.t.setText(t),
        Array.from({ length: 400 }, (_, i) => section(i)).join('\n\n'),
      );
      await settle(page);
      await previewScroll(page, await page.evaluate(() => window.t.offscreen.topAt(300)));
      await steady(page);
      // [what, the block put in before a heading far below the view]: each one's top margin is
      // its first child's, larger than its own, and its bottom one no larger than the heading's.
      const blocks = [
        ['a list that opens with a heading', '- ## Item'],
        ['an HTML block around a heading', '<div><h2>Wrapped</h2></div>'],
        [
          'blocks nested in blocks without margins',
          '<div><div style="margin-top:4px"><p style="margin-top:48px">Deep</p></div></div>',
        ],
      ];
      for (const [i, [what, block]] of blocks.entries()) {
        const before = `## Part ${360 + 10 * i}\n`;
        await typeAndRender(page, [[before, `${block}\n\n${before}`]]);
        await steady(page);
        const state = await page.evaluate(() => {
          const pv = document.querySelector('.dreva-preview');
          const { height, tops } = window.t.wholeLayout();
          return {
            height: pv.scrollHeight,
            full: height,
            misplaced: tops.flatMap((top, b) => {
              const at = window.t.offscreen.topAt(b);
              return Math.abs(at - top) <= 2 ? [] : [`block ${b} at ${at}, not ${top}`];
            }),
          };
        });
        assert.deepEqual(state.misplaced.slice(0, 3), [], what);
        assert.ok(Math.abs(state.height - state.full) <= 2, `${what}: ${state.height} against ${state.full}`);
      }
    },
  },
  {
    name: 'edits to a long notes list in and far from the view keep far notes out of the layout, the view on its notes and the notes laid out as a full layout places them',
    page: PAGE,
    async run({ page }) {
      await page.evaluate((t) => window.t.setText(t), withNotes(700).join('\n\n'));
      await settle(page);
      await previewScroll(page, (await page.evaluate(() => window.t.wholeLayout())).notes[500] + 8);
      await steady(page);
      // Where note 501, at the top of the view, stands in the view.
      const inView = () =>
        page.evaluate(
          () =>
            document.getElementById('footnote-501').getBoundingClientRect().top -
            document.querySelector('.dreva-preview').getBoundingClientRect().top,
        );
      const shown = await inView();
      // A note in view grows and shrinks again, and notes far above and below it are retyped:
      // the notes never laid out take the mean height, which the note that grew changes, and the
      // view stays on its notes (VIEW). Once the notes are alike again (ALIKE), the guesses are
      // a full layout's: so they are after a note added at the end brings a new notes list.
      const long = `Text of note 502, ${'long enough to wrap '.repeat(40)}now.`;
      const edits = [
        { change: [['Text of note 502.', long]], view: true },
        { change: [['Text of note 100.', 'Text of note 100, retyped far above the view.']], view: true },
        { change: [['Text of note 650.', 'Text of note 650, retyped far below the view.']], view: true },
        { change: [[long, 'Text of note 502.']], view: true, alike: true },
        {
          change: [
            ['Note[^700].', 'Note[^700].\n\nNote[^701].'],
            ['[^700]: Text of note 700.', '[^700]: Text of note 700.\n\n[^701]: Text of note 701.'],
          ],
          alike: true,
        },
      ];
      for (const { change, view, alike } of edits) {
        await typeAndRender(page, change);
        await steady(page);
        const what = `edit ${change[0][0].slice(0, 16)}`;
        if (view) near(await inView(), shown);
        const full = await page.evaluate(() => window.t.wholeLayout());
        const now = await notesState(page);
        const laid = now.laidOut.map(([i]) => i);
        assert.ok(laid.length > 0 && laid.length < 200, `${what}: ${laid.length} notes laid out`);
        assert.equal(laid.at(-1) - laid[0] + 1, laid.length, `${what}: the notes laid out are one run`);
        const [first, top] = now.laidOut[0];
        const [, lastTop] = now.laidOut.at(-1);
        assert.ok(
          top <= now.scrollTop && lastTop >= now.scrollTop + now.clientHeight,
          `${what}: the view is covered`,
        );
        // Apart as a full layout has them; and where it has them, once the guesses are its own.
        const misplaced = now.laidOut.flatMap(([i, at]) => {
          const [want, got] = alike ? [full.notes[i], at] : [full.notes[i] - full.notes[first], at - top];
          return Math.abs(got - want) <= 1 ? [] : [`note ${i + 1} at ${got}, not ${want}`];
        });
        assert.deepEqual(misplaced.slice(0, 3), [], what);
        if (alike)
          assert.ok(
            Math.abs(now.scrollHeight - full.height) <= 2,
            `${what}: ${now.scrollHeight} against ${full.height}`,
          );
        assert.deepEqual(now.numbered, first > 0 ? [`list-item ${first + 1}`] : [], what);
        assert.doesNotMatch(now.html, /data-dreva-offscreen|counter-set|style=/);
      }
    },
  },
  {
    name: 'a note reference taken out or put in far above the view renumbers the blocks after it, and the block at the top of the view stays where it was on screen',
    page: PAGE,
    async run({ page }) {
      // Where the content's child AT (or, in the notes, the note of number NOTE) stands in the
      // view, null while it is out of the layout; and the scroll top.
      const inView = (at, note) =>
        page.evaluate(
          ([i, n]) => {
            const kids = document.querySelector('.dreva-render').children;
            const el = n ? document.getElementById(`footnote-${n}`) : kids[i];
            const pv = document.querySelector('.dreva-preview');
            const top = el.getBoundingClientRect().top - pv.getBoundingClientRect().top;
            return { top: el.closest('[data-dreva-offscreen]') ? null : top, scrollTop: pv.scrollTop };
          },
          [at, note],
        );
      // The preview scrolled by the user to the top of block AT (or of note NOTE), 8 px in; each
      // edit renders again every paragraph after the one it changes near the top, and the notes.
      // The view holds by position: with a paragraph taken out, the next comes to its place, as
      // in a layout of the whole.
      const cases = [
        { at: 400, edits: [[['Note[^3].', 'Note.']], [['Note.', 'Note[^3].']]] },
        { at: 400, edits: [[['Note[^3].\n\n', '']], [['Note[^4].', 'Note[^3].\n\nNote[^4].']]] },
        { at: 700, note: 500, edits: [[['Note[^3].', 'Note.']], [['Note.', 'Note[^3].']]] },
      ];
      // Notes of one to seven lines: the notes never laid out take a mean that is no note's height.
      const text = withNotes(700).map((line, i) =>
        i < 700 ? line : line.replace('.', `, ${'words that wrap '.repeat(((i - 700) % 7) * 12)}end.`),
      );
      await page.evaluate((t) => window.t.setText(t), text.join('\n\n'));
      await settle(page);
      for (const { at, note, edits } of cases) {
        // A note out of the layout has no place of its own until its block is laid out.
        const top = await page.evaluate(
          ([i, n]) => {
            if (!n) return window.t.offscreen.topAt(i);
            const li = document.getElementById(`footnote-${n}`);
            window.t.offscreen.reveal(li);
            return window.t.offscreen.topOf(li);
          },
          [at, note],
        );
        await previewScroll(page, top + 8);
        await steady(page);
        const shown = await inView(at, note);
        assert.notEqual(shown.top, null);
        for (const edit of edits) {
          await typeAndRender(page, edit);
          await steady(page);
          const what = `view at ${note ? `note ${note}` : `block ${at}`}, edit ${edit[0][0]}`;
          const now = await inView(at, note);
          assert.ok(
            now.top !== null && Math.abs(now.top - shown.top) <= 1,
            `${what}: at ${now.top} in the view, not ${shown.top}; scrolled from ${shown.scrollTop} to ${now.scrollTop}`,
          );
        }
      }
    },
  },
  {
    name: 'math, diagrams and charts hydrate with the real engines under the page policy',
    page: PAGE,
    run: ({ page }) => hydrationRun(page, false),
  },
  {
    name: 'engine chunks and math fonts still load with a <base> pointing elsewhere',
    page: PAGE,
    run: ({ page }) => hydrationRun(page, true),
  },
  {
    name: 'an edited diagram stays drawn in every frame until its new drawing replaces it',
    page: PAGE,
    async run({ page }) {
      await page.evaluate((text) => window.t.setText(text), GRAPHS);
      await waitHydrated(page);
      const frames = await page.evaluate(
        async (text) => {
          const seen = [];
          let sampling = true;
          const sample = () => {
            const svg = document.querySelector('.dreva-mermaid__svg svg');
            seen.push(!svg ? 'none' : svg.textContent.includes('Begin') ? 'new' : 'old');
            if (sampling) window.requestAnimationFrame(sample);
          };
          window.requestAnimationFrame(sample);
          await window.t.setText(text);
          while (!seen.includes('new')) await new Promise((r) => window.requestAnimationFrame(r));
          sampling = false;
          return seen;
        },
        GRAPHS.replace('A[Start]', 'A[Begin]'),
      );
      assert.ok(!frames.includes('none'), frames.join(' '));
    },
  },
  {
    name: 'no engine is fetched for a document without math, diagrams or charts',
    page: PAGE,
    async run({ page }) {
      const scripts = [];
      page.on('request', (r) => r.resourceType() === 'script' && scripts.push(r.url()));
      await page.evaluate(() => window.t.setText('# Plain\n\ntext only'));
      await page.waitForTimeout(300);
      assert.deepEqual(scripts, []);
    },
  },
  {
    name: 'chart tooltips draw document text as text, never as HTML',
    page: PAGE,
    async run({ page }) {
      await page.evaluate((text) => window.t.setText(text), GRAPHS);
      await waitHydrated(page);
      await page.locator('.dreva-echarts__canvas').scrollIntoViewIfNeeded();
      const box = await page.locator('.dreva-echarts__canvas').boundingBox();
      for (let x = 0.2; x < 0.9; x += 0.1) {
        await page.mouse.move(box.x + box.width * x, box.y + box.height * 0.6);
        await page.waitForTimeout(50);
      }
      assert.equal(await page.evaluate(() => document.getElementById('injected')), null);
    },
  },
  {
    name: 'a force graph whose layout the document does not animate is laid out a step at a time, not in one task',
    page: PAGE,
    async run({ page }) {
      const nodes = Array.from({ length: 60 }, (_, i) => ({ name: `n${i}` }));
      const links = nodes.map((_, i) => ({ source: `n${i}`, target: `n${(i * 7 + 1) % nodes.length}` }));
      const option = {
        series: [{ type: 'graph', layout: 'force', force: { layoutAnimation: false }, data: nodes, links }],
      };
      await page.evaluate(
        (text) => window.t.setText(text),
        '```echarts\n' + JSON.stringify(option) + '\n```',
      );
      await page.waitForFunction(() => document.querySelector('.dreva-echarts__canvas canvas'), null, {
        timeout: 20000,
      });
      // Laid out in one task, the drawing is final from its first frame on (a blank canvas and a
      // redraw at another size aside); laid out a step at a time, the nodes move from frame to frame.
      await page.waitForFunction(
        () => {
          const canvas = document.querySelector('.dreva-echarts__canvas canvas');
          const seen = (window.__drawings ??= new Set());
          seen.add(`${canvas.width}x${canvas.height} ${canvas.toDataURL()}`);
          return seen.size >= 8;
        },
        null,
        { timeout: 20000, polling: 'raf' },
      );
    },
  },
  {
    name: 'a chart drawn while the preview is hidden is drawn at its size once the preview shows again',
    page: PAGE,
    async run({ page }) {
      await page.evaluate(() => (document.querySelector('.dreva-preview').style.display = 'none'));
      await page.evaluate((text) => window.t.setText(text), GRAPHS);
      await page.waitForFunction(() => document.querySelector('.dreva-echarts__canvas canvas'), null, {
        timeout: 20000,
      });
      await page.evaluate(() => (document.querySelector('.dreva-preview').style.display = ''));
      // Painted pixels of the chart's canvas, read through a copy of it.
      const painted = () => {
        const canvas = document.querySelector('.dreva-echarts__canvas canvas');
        if (!canvas || canvas.width === 0) return 0;
        const copy = document.createElement('canvas');
        copy.width = canvas.width;
        copy.height = canvas.height;
        const ctx = copy.getContext('2d');
        ctx.drawImage(canvas, 0, 0);
        const data = ctx.getImageData(0, 0, copy.width, copy.height).data;
        let count = 0;
        for (let i = 3; i < data.length; i += 4) if (data[i] !== 0) count++;
        return count;
      };
      await page.waitForFunction(painted, null, { timeout: 20000 });
      const box = await page.evaluate(() => {
        const r = document.querySelector('.dreva-echarts__canvas canvas').getBoundingClientRect();
        return { width: r.width, pane: document.querySelector('.dreva-render').clientWidth };
      });
      assert.ok(box.width > box.pane * 0.8, `chart ${box.width} px wide in a ${box.pane} px pane`);
    },
  },
  {
    name: 'a mode change redraws the diagram and the chart dark',
    page: PAGE,
    async run({ page }) {
      await page.evaluate((text) => window.t.setText(text), GRAPHS);
      await waitHydrated(page);
      const svgBefore = await page.evaluate(() => document.querySelector('.dreva-mermaid__svg').innerHTML);
      await page.evaluate(() => window.t.setDark(true));
      await page.waitForFunction(
        (old) => {
          const svg = document.querySelector('.dreva-mermaid__svg');
          return svg && svg.innerHTML !== old && document.querySelector('.dreva-echarts__canvas canvas');
        },
        svgBefore,
        { timeout: 20000 },
      );
      assert.equal(await page.evaluate(() => document.querySelectorAll('.dreva-graph-fallback').length), 0);
    },
  },
  {
    name: 'text nested to the cap in quotes or lists keeps a width to wrap in; shallow nests stay inside the pane',
    page: PAGE,
    async run({ page }) {
      const words = 'word '.repeat(400);
      // [document, the innermost element's selector, whether it may stand past the pane's edge]
      const cases = [
        ['>'.repeat(40) + ' ' + words, 'blockquote p', true],
        ['- '.repeat(40) + words, 'li', true],
        ['> > > ' + words, 'blockquote p', false],
        ['- - - ' + words, 'li', false],
      ];
      for (const [text, selector, deep] of cases) {
        await page.evaluate((t) => window.t.setText(t), text);
        const box = await page.evaluate((sel) => {
          const all = document.querySelectorAll(`.dreva-render ${sel}`);
          const inner = all[all.length - 1].getBoundingClientRect();
          const pane = document.querySelector('.dreva-render').getBoundingClientRect();
          return { width: inner.width, right: inner.right, paneRight: pane.right, depth: all.length };
        }, selector);
        const label = `${text.slice(0, 12)}…: ${JSON.stringify(box)}`;
        if (deep) assert.ok(box.width >= 300, label);
        else assert.ok(box.right <= box.paneRight + 0.5, label);
      }
    },
  },
  {
    name: 'a long notes list mounted in parts shows what a reading of its whole HTML shows',
    page: PAGE,
    async run({ page }) {
      // An unclosed tag in one note: a reading of the whole list carries it into the notes after it.
      const cases = [
        ['plain notes', (i) => `Text ${i}.`],
        ['a note with an unclosed tag', (i) => (i === 700 ? 'Text <b>bold' : `Text ${i}.`)],
      ];
      for (const [label, note] of cases) {
        const count = 3000;
        const refs = Array.from({ length: count }, (_, i) => `Note[^n${i}].`).join('\n\n');
        const defs = Array.from({ length: count }, (_, i) => `[^n${i}]: ${note(i)}`).join('\n\n');
        const filler = Array(300).fill('Filler text of a paragraph. '.repeat(40)).join('\n\n');
        // From an empty preview: a long text is rendered in parts only into an empty mount.
        await page.evaluate(async () => {
          await window.t.setText('x');
          await window.t.setText('');
        });
        await page.evaluate((t) => window.t.setText(t), `${refs}\n\n${filler}\n\n${defs}\n`);
        // The notes of a list far down follow the first view.
        await page.waitForFunction(() => !window.t.pane.renderer.isBuilding);
        const seen = await page.evaluate(() => {
          // Neither the hash nor the mark of a block out of the layout is what the block shows.
          const strip = (html) => html.replace(/\s+data-(hash|dreva-offscreen)="[^"]*"/g, '');
          const blocks = window.t.pane.renderer.getMountedBlocks();
          const template = document.createElement('template');
          template.innerHTML = blocks[blocks.length - 1].renderedHtml;
          const section = document.querySelector('.dreva-render').lastElementChild;
          return {
            shown: strip(section.outerHTML),
            read: strip(template.content.firstElementChild.outerHTML),
          };
        });
        assert.ok(seen.shown.includes('footnote-3000'), label);
        assert.equal(seen.shown, seen.read, label);
      }
    },
  },
];

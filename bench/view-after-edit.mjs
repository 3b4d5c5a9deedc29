// Where the preview's view stands in the real window after an edit far above it: a document of
// 700 paragraphs of one note reference each and their notes (of one to seven lines), the preview
// scrolled by the user to a paragraph in the middle or to a note, then a reference near the top
// taken out and put back, each renumbering every paragraph after it and the notes. Prints the
// place in the view of what was at its top, and the scroll top, before and after each edit;
// never fails. Run: node bench/view-after-edit.mjs (BUILD_DIR as bench/host.mjs).
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { environment, startDisplay, startOnDocument } from './window-harness.mjs';

const buildDir = resolve(process.env.BUILD_DIR ?? 'build');
const NOTES = 700;
const text = [
  ...Array.from({ length: NOTES }, (_, i) => `Note[^${i + 1}].`),
  ...Array.from(
    { length: NOTES },
    (_, i) => `[^${i + 1}]: Text of note ${i + 1}, ${'words that wrap '.repeat((i % 7) * 12)}end.`,
  ),
].join('\n\n');
const EDITS = [
  ['Note[^3].', 'Note.'],
  ['Note.', 'Note[^3].'],
];
// What the view's top shows: the paragraph of block 400, or note 500.
const CASES = [
  { label: 'paragraph 401', find: `document.querySelector('.dreva-render').children[400]` },
  { label: 'note 500', find: `document.getElementById('footnote-500')` },
];

const FRAMES = 'await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));';
// The element's top in the view (null while out of the layout) and the scroll top.
const stateScript = (find) => `${FRAMES}
  const pv = document.querySelector('.dreva-preview'), el = ${find};
  if (!el) return null;
  const top = el.closest('[data-dreva-offscreen]') ? null : el.getBoundingClientRect().top - pv.getBoundingClientRect().top;
  return { top, scrollTop: pv.scrollTop };`;
// A wheel, then the scroll top that puts the element 8 px above the view's top.
const scrollScript = (find) => `
  const pv = document.querySelector('.dreva-preview'), offscreen = window.__DREVA_TEST_PAGE__.app.editor.offscreen;
  const el = ${find};
  offscreen.reveal(el);
  pv.dispatchEvent(new WheelEvent('wheel', { bubbles: true }));
  pv.scrollTop = offscreen.topOf(el) + 8;
  ${FRAMES} return true;`;
const editScript = ([find, insert]) => `
  const t = window.__DREVA_TEST_PAGE__, view = t.editor.view;
  const rendered = new Promise((r) => { const off = t.bus.on('preview:rendered', () => { off(); r(); }); });
  const from = view.state.doc.toString().indexOf(${JSON.stringify(find)});
  view.dispatch({ changes: { from, to: from + ${find.length}, insert: ${JSON.stringify(insert)} } });
  await rendered; ${FRAMES} return true;`;

// Polls STATE until it answers, the page's layout quiet for a second after.
async function steady(control, script) {
  for (let i = 0; i < 300; i++) {
    if (await control.ask(script)) break;
    await new Promise((wake) => setTimeout(wake, 200));
  }
  await new Promise((wake) => setTimeout(wake, 1000));
  return control.ask(script);
}

const work = mkdtempSync(join(tmpdir(), 'dreva-view-after-edit-'));
const path = join(work, 'notes.md');
writeFileSync(path, text);
const { xvfb, display } = await startDisplay();
try {
  const env = environment(work, display);
  for (const [n, { label, find }] of CASES.entries()) {
    const result = await startOnDocument(buildDir, env, work, path, `view-control-${n}`, async (control) => {
      const state = stateScript(find);
      await steady(control, state);
      await control.ask(scrollScript(find));
      const out = [['scrolled to it', await steady(control, state)]];
      for (const edit of EDITS) {
        await control.ask(editScript(edit));
        out.push([`${edit[0]} -> ${edit[1]}`, await steady(control, state)]);
      }
      return { out };
    });
    console.log(`the view's top at ${label}:`);
    if (!result) console.log('  the start failed');
    for (const [what, at] of result?.out ?? [])
      console.log(
        `  ${what.padEnd(24)} in the view ${String(at?.top ?? 'out of the layout').padStart(9)}  scroll top ${at?.scrollTop}`,
      );
  }
} finally {
  xvfb.kill();
  rmSync(work, { recursive: true, force: true });
}

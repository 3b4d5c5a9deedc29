// The real program with a 1 MB document given on the command line, in its WebKitGTK window on
// the virtual display: process start -> the first "preview:rendered", and the resident memory of
// the host and its web processes right after it (medians of a few starts). Then, once, single
// keystrokes in that window, once the page is idle after the full render: one
// character typed into a middle paragraph, into a heading and into a footnote definition, each
// timed in the page from the editor's dispatch to "preview:rendered" and to the frames after
// them, the first of each kind also apart. Prints figures; never fails.
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { median, startOnDocument, treeMemory } from './window-harness.mjs';

const RUNS = Number(process.env.BIG_DOCUMENT_RUNS ?? 3);
const ROUNDS = Number(process.env.KEYSTROKE_ROUNDS ?? 9);
const TARGET_BYTES = 1 << 20;
// A start with the keystrokes may take minutes when an edit falls back to a full render.
const KEYSTROKE_SECONDS = 600;

const WORDS = [
  'river',
  'lantern',
  'orchard',
  'granite',
  'meadow',
  'harbour',
  'thistle',
  'copper',
  'willow',
  'ember',
];
// Words that differ from section to section, so no two sections are the same text.
const word = (n) => `${WORDS[n % WORDS.length]}${(n * 7919) % 1000}`;

function section(i) {
  return [
    `## Section ${i}: ${word(i)} and ${word(i * 3 + 1)}`,
    '',
    `Paragraph ${i} is about the ${word(i + 2)}, with *emphasis*, \`code ${i}\`, a [link](https://example.com/${i}) ` +
      `and a note[^n${i}]. More words about the ${word(i + 5)} follow, so that it reads like real writing.`,
    '',
    // The same heading in every section: its slugs are numbered through the whole document.
    '### Notes',
    '',
    `- point ${i}.1 on the ${word(i + 1)}`,
    `- point ${i}.2 with **strong** words`,
    '',
    `[^n${i}]: The note of section ${i}, on the ${word(i + 3)}, long enough to type inside it.`,
    '',
  ].join('\n');
}

/** About BYTES (a megabyte) of sections with unique and repeated headings, footnote references and definitions. */
export function bigDocument(bytes = TARGET_BYTES) {
  const parts = [];
  let size = 0;
  for (let i = 0; size < bytes; i++) {
    const text = section(i);
    parts.push(text);
    size += text.length + 1;
  }
  return { text: parts.join('\n'), sections: parts.length };
}

// Waits in the page for the first shell's first render; answers the epoch figures: the first
// contentful paint (the frame, with the editor's text), the frames in which the editor's text and
// the preview's first block first were, the whole preview, and the longest frame in between.
export const FIRST_RENDER_SCRIPT = `
  const t = window.__DREVA_TEST_PAGE__, s = t.startup, o = performance.timeOrigin;
  while (s.firstRender === null) await new Promise((r) => setTimeout(r, 20));
  const paint = performance.getEntriesByType('paint').find((e) => e.name === 'first-contentful-paint');
  const at = (v) => (v === null || v === undefined ? null : o + v);
  return { timeOrigin: o, firstRender: o + s.firstRender, paint: at(paint?.startTime), text: at(s.text),
    previewPart: at(s.previewPart), longestFrame: s.longestFrame,
    blocks: document.querySelector('.dreva-render').childElementCount };`;

// Ten frames in a row on time (10 s at most): the page is idle, its memory as a user finds it.
export const QUIET_SCRIPT = `
  const until = performance.now() + 10000;
  for (let quiet = 0, last = performance.now(); quiet < 10 && last < until; ) {
    const now = await new Promise((r) => requestAnimationFrame(() => r(performance.now())));
    quiet = now - last <= 20 ? quiet + 1 : 0;
    last = now;
  }
  return {};`;

// Waits (10 s at most each) for the preview's idle preparation after the full render, which a
// user's first keystroke would otherwise find half done, and then for ten frames in a row that
// come on time: the page is idle, as when a user starts typing. Answers when the preparation
// ended, from the first render.
const SETTLED_SCRIPT = `
  const t = window.__DREVA_TEST_PAGE__, renderer = t.app.editor.preview.renderer;
  let until = performance.now() + 10000;
  while (renderer.preparing?.pending && performance.now() < until) await new Promise((r) => setTimeout(r, 10));
  const prepared = performance.now() - t.startup.firstRender, pending = renderer.preparing?.pending ?? null;
  until = performance.now() + 10000;
  for (let quiet = 0, last = performance.now(); quiet < 10 && last < until; ) {
    const now = await new Promise((r) => requestAnimationFrame(() => r(performance.now())));
    quiet = now - last <= 20 ? quiet + 1 : 0;
    last = now;
  }
  return { prepared, pending };`;

// Types one character at a place of the middle section and takes it out again, ROUNDS times,
// through the editor view's own dispatch. Times are from the dispatch: its return (the editor's
// own update), the frame the editor paints, the emission of "preview:rendered", the end of its
// listeners (outline, scroll sync, ...; this one is subscribed last), the painted frame after
// them and the frame after that one; and the render itself, from the moment the preview's
// debounce hands it the change. "Painted" is stamped as the headless-Chromium bench does: by a
// task posted from the next animation frame callback, which runs once that frame's style, layout
// and paint are done; so "after the render" means the same in both engines.
const keystrokeScript = (kind, prefix, offset, rounds) => `
  const t = window.__DREVA_TEST_PAGE__, view = t.editor.view, pane = t.app.editor.preview, bus = t.bus;
  const frame = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => r(performance.now()))));
  const painted = () => new Promise((r) => requestAnimationFrame(() => { const c = new MessageChannel(); c.port1.onmessage = () => { c.port1.close(); r(performance.now()); }; c.port2.postMessage(null); }));
  const rendered = () => new Promise((r) => { const off = bus.on('preview:rendered', (e) => { off(); r({ at: performance.now(), partial: e.partial }); }); });
  const doc = view.state.doc, middle = ${JSON.stringify(prefix)};
  let line = null;
  for (let n = 1; n <= doc.lines && !line; n++) if (doc.line(n).text.startsWith(middle)) line = doc.line(n);
  if (!line) return { kind: ${JSON.stringify(kind)}, error: 'no line starts with ' + middle };
  const at = line.from + ${offset};
  let flushed = 0;
  let emitted = 0;
  const flush = pane.flushRender, emit = bus.emit;
  pane.flushRender = function () { flushed = performance.now(); return flush.call(this); };
  bus.emit = function (name, payload) { if (name === 'preview:rendered') emitted = performance.now(); return emit.call(this, name, payload); };
  const rows = [];
  try {
    for (let i = 0; i < ${rounds}; i++) {
      await frame();
      const done = rendered();
      const start = performance.now();
      view.dispatch({ changes: { from: at, insert: 'x' } });
      const dispatched = performance.now();
      const editorFrame = frame();
      const event = await done;
      const paint = painted();
      const previewFrame = await frame();
      const paintedAt = await paint;
      rows.push({ dispatch: dispatched - start, editorFrame: (await editorFrame) - start, rendered: emitted - start,
        render: emitted - flushed, listeners: event.at - emitted, painted: paintedAt - start,
        afterRender: paintedAt - event.at, frame: previewFrame - start, partial: event.partial });
      const back = rendered();
      view.dispatch({ changes: { from: at, to: at + 1 } });
      await back;
    }
  } finally {
    pane.flushRender = flush;
    bus.emit = emit;
  }
  return { kind: ${JSON.stringify(kind)}, rows, line: line.text.slice(0, 60) };`;

const ms = (value) => `${value.toFixed(1).padStart(7)} ms`;
const mb = (kib) => `${(kib / 1024).toFixed(0).padStart(5)} MB`;

function printStarts(runs, size, sections) {
  const good = runs.filter((run) => run?.firstRender !== undefined);
  console.log(
    `a ${(size / (1 << 20)).toFixed(2)} MB document on the command line (${sections} sections, each a heading, ` +
      'a repeated "### Notes", a footnote reference and its definition), real window:',
  );
  if (good.length === 0) return console.log('  no complete run');
  const cell = (pick) => median(good.map(pick));
  console.log(
    `  process start -> window mapped ${ms(cell((r) => r.mapped))}   -> navigation ${ms(cell((r) => r.navigation))}` +
      `   -> first "preview:rendered" ${ms(cell((r) => r.firstRender))}   (median of ${good.length})`,
  );
  const measured = good.filter((run) => run.memory);
  if (measured.length === 0) return console.log('  resident memory: the host process was not found');
  const web = (run) => run.memory.helpers.reduce((sum, p) => sum + p.rss, 0);
  console.log(
    `  resident memory after it: host ${mb(cell((r) => r.memory?.host ?? 0))} + web processes ${mb(median(measured.map(web)))}` +
      ` = VmRSS ${mb(median(measured.map((r) => r.memory.rss)))} (shared pages counted in each; PSS ${mb(median(measured.map((r) => r.memory.pss)))})` +
      `   [${measured[0].memory.helpers.map((p) => p.comm).join(', ')}]`,
  );
}

function printKeystrokes(results, prepared) {
  if (prepared?.pending === false)
    console.log(
      `  the preview's idle preparation after it ended ${ms(prepared.prepared)} after the first render`,
    );
  else if (prepared) console.log('  the preview had no idle preparation, or it was still running after 10 s');
  console.log(
    `  one keystroke in that window (medians of ${ROUNDS}, from the editor's dispatch; the preview renders ` +
      'after its debounce, "render" is the part after it):',
  );
  for (const result of results) {
    if (!result || result.error) {
      console.log(`    ${result?.kind ?? 'an edit'}: ${result?.error ?? 'no answer from the page'}`);
      continue;
    }
    const cell = (key) => ms(median(result.rows.map((row) => row[key])));
    const partial = result.rows.filter((row) => row.partial).length;
    // The first edit of each kind after the full render, apart: it may fill what later ones reuse.
    const first = result.rows[0];
    console.log(
      `    ${result.kind.padEnd(20)} dispatch ${cell('dispatch')}   editor frame ${cell('editorFrame')}   ` +
        `-> "preview:rendered" ${cell('rendered')}   -> painted ${cell('painted')}   -> next frame ${cell('frame')}   ` +
        `partial ${partial}/${result.rows.length}\n` +
        `    ${''.padEnd(20)} after the debounce: render ${cell('render')}, the event's listeners ${cell('listeners')}, ` +
        `-> painted frame (after the render) ${cell('afterRender')}\n` +
        `    ${''.padEnd(20)} the first of them: dispatch ${ms(first.dispatch)}, render ${ms(first.render)}, ` +
        `listeners ${ms(first.listeners)}, -> painted frame (after the render) ${ms(first.afterRender)}, ` +
        `-> painted ${ms(first.painted)}`,
    );
  }
}

/** Starts the program RUNS times with the 1 MB document and prints the figures; the last start also types. */
export async function bigDocumentFigures(buildDir, env, work) {
  const exe = join(buildDir, 'dreva-markdown-test');
  const { text, sections } = bigDocument();
  const path = join(work, 'big-document.md');
  writeFileSync(path, text);
  const middle = Math.floor(sections / 2);
  const edits = [
    ['middle paragraph', `Paragraph ${middle} is`, 20],
    ['heading', `## Section ${middle}:`, '## Section'.length],
    ['footnote definition', `[^n${middle}]:`, 20],
  ];
  const runs = [];
  let keystrokes = [];
  let prepared = null;
  for (let n = 0; n < RUNS; n++) {
    const typing = n === RUNS - 1;
    runs.push(
      await startOnDocument(
        buildDir,
        env,
        work,
        path,
        `big-control-${n}`,
        async (control, run) => {
          const page = await control.ask(FIRST_RENDER_SCRIPT, KEYSTROKE_SECONDS);
          if (!page) return null;
          const since = (epoch) => (epoch === null ? null : epoch - run.startEpoch);
          const figures = {
            navigation: page.timeOrigin - run.startEpoch,
            firstRender: page.firstRender - run.startEpoch,
            paint: since(page.paint),
            text: since(page.text),
            previewPart: since(page.previewPart),
            longestFrame: page.longestFrame,
            memory: treeMemory(run.pid, exe),
          };
          await control.ask(QUIET_SCRIPT);
          figures.settledMemory = treeMemory(run.pid, exe);
          if (typing) {
            prepared = await control.ask(SETTLED_SCRIPT, KEYSTROKE_SECONDS);
            for (const [kind, prefix, offset] of edits)
              keystrokes.push(
                await control.ask(keystrokeScript(kind, prefix, offset, ROUNDS), KEYSTROKE_SECONDS),
              );
          }
          return figures;
        },
        KEYSTROKE_SECONDS,
      ),
    );
  }
  printStarts(runs, text.length, sections);
  printKeystrokes(keystrokes, prepared);
  return runs.filter((run) => run?.firstRender !== undefined);
}

// Documents that once froze the window (tests/fixtures/freeze-documents.mjs), each opened from
// the command line in the real WebKitGTK window on a virtual display and then typed into once in
// the middle: open is process start -> first "preview:rendered", a keystroke is the editor's
// dispatch at the cursor -> "preview:rendered" (a second table splits it into the dispatch, the wait before the
// render, the render, its event's listeners, and the two frames after it), and "longest
// unanswered" is the longest the page's thread was busy at a stretch, from the page's start until
// it is quiet again after the keystroke: the longer of what the test build's timer probe saw and
// the longest an eval sent through the test control channel (one after another, without pause)
// waited for its answer. Beside them the same document in headless Chromium (bench/preview/page.ts:
// the editor shell; the longest task that Chromium reports). Prints figures; never fails.
// Then where the open went: the stages of the build in parts by the marks it leaves.
// FREEZE_RUNS=n starts each document n times in the window: a freeze of one run in ten shows.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { FREEZE_DOCUMENTS } from '../tests/fixtures/freeze-documents.mjs';
import { openBenchPage } from './preview.mjs';
import { environment, startDisplay, startOnDocument } from './window-harness.mjs';

// The figures of the worst cases ran to minutes before; a start ends after this at the latest.
const CASE_SECONDS = 300;
// The page counts as quiet again once this many evals in a row came back within QUIET_MS.
const QUIET_PINGS = 10;
const QUIET_MS = 250;
// Starts of each document in the real window (FREEZE_RUNS).
const WINDOW_RUNS = Math.max(1, Number(process.env.FREEZE_RUNS) || 1);
// What the page logs when a parse overflows its stack or an editor plugin crashes.
const THROWN = /RangeError|Maximum call stack|plugin crashed|too much recursion/;

// The blob again at twice the size: a time that doubles with it is linear.
const CASES = [
  ...FREEZE_DOCUMENTS.map((doc) => ({ doc, scale: 1 })),
  { doc: FREEZE_DOCUMENTS.find((d) => d.name === 'blob'), scale: 2 },
];

const STATE_SCRIPT = `
  const t = window.__DREVA_TEST_PAGE__, renderer = t.app.editor?.preview?.renderer;
  return { firstRender: t.startup.firstRender === null ? null : performance.timeOrigin + t.startup.firstRender,
    pending: Boolean(renderer?.preparing?.pending || renderer?.isBuilding), busy: t.busy.longest };`;

// The marks a render in parts leaves as each stage ends (ui/preview/preview-renderer.ts), in
// epoch ms: where the open's time went.
const STAGES_SCRIPT = `
  return performance.getEntriesByType('mark').filter((m) => m.name.startsWith('dreva:build:'))
    .map((m) => [m.name.slice('dreva:build:'.length), performance.timeOrigin + m.startTime]);`;
// Each stage's name after the place that leads it, in that order.
const inOrder = (stages) =>
  stages
    .map(([name, at]) => [parseInt(name, 10), name.replace(/^\d+ /, ''), at])
    .sort((a, b) => a[0] - b[0])
    .map(([, name, at]) => [name, at]);

// Puts the cursor at AT, then types one character there through the editor's dispatch (a key is
// typed where the cursor is: moving it half a long line took WebKit 50 ms of its own); the time to
// "preview:rendered", and where it went: the dispatch, the wait before the render, the render,
// and the frame after it. The cursor's move is timed apart.
const keystrokeScript = (at) => `
  const t = window.__DREVA_TEST_PAGE__, view = t.editor.view, bus = t.bus, r = t.app.editor.preview.renderer;
  const render = r.render, session = r.session, tryUpdate = session.tryUpdate, renderFull = r.renderFull;
  let began = null, ended = null, update = null, full = null, reason = null;
  const timed = (f, took) => function (...a) { const s = performance.now(); try { return f.apply(this, a); } finally { took(performance.now() - s); } };
  session.tryUpdate = timed(function (...a) { const u = tryUpdate.apply(this, a); reason = u.ok ? null : u.failReason; return u; }, (ms) => { update = ms; });
  r.renderFull = timed(renderFull, (ms) => { full = ms; });
  r.render = function (...a) { began = performance.now(); try { return render.apply(this, a); } finally { ended = performance.now(); r.render = render; session.tryUpdate = tryUpdate; r.renderFull = renderFull; } };
  t.busy.longest = 0;
  const placing = performance.now();
  view.dispatch({ selection: { anchor: ${at} } });
  const cursor = performance.now() - placing;
  await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
  const rendered = new Promise((r) => { const off = bus.on('preview:rendered', (e) => { off(); r(e); }); });
  const start = performance.now();
  view.dispatch({ changes: { from: ${at}, insert: 'x' }, selection: { anchor: ${at + 1} }, userEvent: 'input.type' });
  const dispatched = performance.now();
  const event = await rendered;
  const at = performance.now();
  await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
  return { cursor, dispatch: dispatched - start, rendered: at - start, partial: Boolean(event.partial),
    wait: began === null ? null : began - dispatched, render: began === null ? null : ended - began,
    frame: performance.now() - at, update, full, reason };`;

/** Sends evals one after another until DONE(state) holds and the page is quiet; the longest wait. */
async function pingUntil(control, done, seconds) {
  const until = Date.now() + seconds * 1000;
  let longest = 0;
  let quiet = 0;
  let state = null;
  while (Date.now() < until) {
    const sent = Date.now();
    state = await control.ask(STATE_SCRIPT, Math.max(1, (until - Date.now()) / 1000));
    const waited = Date.now() - sent;
    longest = Math.max(longest, waited);
    if (!state) break;
    quiet = waited <= QUIET_MS ? quiet + 1 : 0;
    if (done(state) && quiet >= QUIET_PINGS) break;
  }
  return { longest: Math.max(longest, state?.busy ?? 0), state };
}

async function windowCase(buildDir, env, work, { doc, scale }, n) {
  const text = doc.build(scale);
  const path = join(work, `freeze-${n}.md`);
  writeFileSync(path, text);
  let thrown = 0;
  const figures = await startOnDocument(
    buildDir,
    env,
    work,
    path,
    `freeze-control-${n}`,
    async (control, run, lines) => {
      const opened = await pingUntil(control, (s) => s.firstRender !== null && !s.pending, CASE_SECONDS);
      if (!opened.state?.firstRender) return null;
      const stages = await control.ask(STAGES_SCRIPT, CASE_SECONDS);
      const key = await control.ask(keystrokeScript(doc.editAt(text)), CASE_SECONDS);
      const typed = await pingUntil(control, (s) => !s.pending, CASE_SECONDS);
      thrown = lines.filter((line) => THROWN.test(line)).length;
      return {
        open: opened.state.firstRender - run.startEpoch,
        stages: inOrder(stages ?? []).map(([name, at]) => [name, at - run.startEpoch]),
        openLongest: opened.longest,
        key,
        keyLongest: typed.longest,
      };
    },
    CASE_SECONDS,
  );
  return figures && { ...figures, thrown };
}

async function chromiumCase(page, { doc, scale }) {
  const text = doc.build(scale);
  return page.evaluate(([t, at]) => window.freezeCase(t, at), [text, doc.editAt(text)]);
}

const ms = (value) => (value === undefined || value === null ? '      -' : `${value.toFixed(0).padStart(7)}`);

function label({ doc, scale }) {
  return scale === 1 ? doc.label : `${doc.label.replace('1 MB', `${scale} MB`)}`;
}

/** Runs the documents (all, or those NAMES) in the real window and in headless Chromium and prints the table. */
export async function freezeFigures(buildDir, env, work, names = []) {
  const rows = [];
  const chosen = CASES.filter(({ doc }) => names.length === 0 || names.includes(doc.name));
  // A freeze that comes one run in ten shows only over many starts; Chromium runs each case once.
  let n = 0;
  for (const c of chosen) {
    for (let run = 0; run < WINDOW_RUNS; run++) {
      rows.push({ c, ours: await windowCase(buildDir, env, work, c, n++), first: run === 0 });
    }
  }
  const bench = await openBenchPage();
  try {
    for (const row of rows) {
      if (row.first) row.theirs = await chromiumCase(bench.page, row.c).catch(() => null);
    }
  } finally {
    await bench.close();
  }
  console.log(
    'documents that froze the window (ms; ours: the real WebKitGTK window, open from the process start; ' +
      'Chromium: the editor shell in headless Chromium, open from building it):',
  );
  console.log(
    `  ${'document'.padEnd(44)}  ${'open'.padStart(7)} ${'key'.padStart(7)} ${'unanswered'.padStart(10)} ` +
      `${'(open'.padStart(7)} ${'key)'.padStart(7)} ` +
      `${'thrown'.padStart(6)}   | Chromium ${'open'.padStart(7)} ${'key'.padStart(7)} ${'longest task'.padStart(12)}`,
  );
  for (const { c, ours, theirs } of rows) {
    const longest = ours ? Math.max(ours.openLongest, ours.keyLongest) : undefined;
    const oursCells = ours
      ? `${ms(ours.open)} ${ms(ours.key?.rendered)} ${ms(longest).padStart(10)} ` +
        `${ms(ours.openLongest)} ${ms(ours.keyLongest)} ${String(ours.thrown).padStart(6)}`
      : `${'no complete run'.padEnd(49)}`;
    const theirCells = theirs
      ? `${ms(theirs.open)} ${ms(theirs.key)} ${ms(theirs.longestTask).padStart(12)}`
      : theirs === undefined
        ? ''
        : 'no complete run';
    console.log(`  ${label(c).padEnd(44)}  ${oursCells}   |          ${theirCells}`);
  }
  console.log(
    '  the keystroke in the real window (ms): dispatch, wait for the render, the render, its event, the next ' +
      'two frames; the cursor put there before it; then within the render the incremental update and the full ' +
      'render, and why the update was refused:',
  );
  for (const { c, ours } of rows) {
    const k = ours?.key;
    if (!k) continue;
    const event = k.wait === null ? null : k.rendered - k.dispatch - k.wait - k.render;
    const path = `${ms(k.update)} ${ms(k.full)} ${k.reason ?? (k.partial ? 'incremental' : '')}`;
    console.log(
      `  ${label(c).padEnd(44)}  ${[k.dispatch, k.wait, k.render, event, k.frame].map(ms).join(' ')}   ${ms(k.cursor)}  | ${path}`,
    );
  }
  console.log(
    'where the open went in the real window (ms: when the build in parts began, then each of its stages):',
  );
  for (const { c, ours } of rows) {
    const stages = ours?.stages ?? [];
    const cells = stages.map(([name, at], i) =>
      i === 0 ? `${name} ${ms(at).trim()}` : `${name} ${ms(at - stages[i - 1][1]).trim()}`,
    );
    console.log(`  ${label(c).padEnd(44)}  ${cells.length > 0 ? cells.join(', ') : 'not built in parts'}`);
  }
}

// Run directly (node bench/freeze.mjs [names...]) or from bench/host.mjs.
if (process.argv[1] && import.meta.url === pathToFileURL(process.argv[1]).href) {
  const buildDir = resolve(process.env.BUILD_DIR ?? 'build');
  const work = mkdtempSync(join(tmpdir(), 'dreva-freeze-'));
  const { xvfb, display } = await startDisplay();
  try {
    await freezeFigures(buildDir, environment(work, display), work, process.argv.slice(2));
  } catch (error) {
    console.log(`freeze table stopped: ${error.stack ?? error}`);
  } finally {
    xvfb.kill();
    rmSync(work, { recursive: true, force: true });
  }
}

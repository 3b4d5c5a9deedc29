// The start-up, memory and large-document figures, each beside MiniBrowser's where it has one:
// typing into a freshly opened 1 MB document through X (xdotool, 40 characters a second), and
// 10 MB, 50 MB and 2.9 MB single-line documents on the command line. Prints figures; never fails.
import { spawn, spawnSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { basename, join } from 'node:path';
import { clearInterval, setInterval } from 'node:timers';
import { bigDocument, FIRST_RENDER_SCRIPT } from './big-document.mjs';
import { Control, median, oneStart, seen, treeMemory } from './window-harness.mjs';

export const TYPING_SECONDS = Number(process.env.TYPING_SECONDS ?? 50);
export const TYPING_DELAY_MS = 25;
// A program past this much memory is ended: the figure is then "more than this".
const MEMORY_CAP_KIB = 6 * 1024 * 1024;

const ms = (value) =>
  value === null || value === undefined ? '    n/a' : `${value.toFixed(0).padStart(7)} ms`;
const mb = (kib) => `${(kib / 1024).toFixed(0).padStart(5)} MB`;
const met = (ok) => (ok ? 'met' : 'not met');

// Puts the cursor into the middle paragraph and records, from the first key down, each key's own
// time and when each typed character reached the document, and the gaps between frames. A key
// event's time stamp is the time of the X event (WebKitGTK takes it from the event), so a key
// held up before the page gets it is counted as late, as the user sees it.
export const typingScript = (prefix) => `
  const t = window.__DREVA_TEST_PAGE__, view = t.editor.view, doc = view.state.doc;
  let line = null;
  for (let n = 1; n <= doc.lines && !line; n++) if (doc.line(n).text.startsWith(${JSON.stringify(prefix)})) line = doc.line(n);
  if (!line) return { error: 'no line to type into' };
  view.dispatch({ selection: { anchor: line.from + 12 } });
  view.focus();
  const rec = (window.__typing = { keys: [], arrivals: [], frames: [], firstKey: null });
  window.addEventListener('keydown', (event) => { rec.firstKey ??= performance.now(); rec.keys.push(event.timeStamp); }, true);
  t.bus.on('editor:change', (change) => {
    const now = performance.now();
    for (const tr of change.tr ?? []) tr.changes.iterChanges((a, b, c, d, text) => { for (let i = 0; i < text.length; i++) rec.arrivals.push(now); });
  });
  const frame = (last) => requestAnimationFrame(() => {
    const now = performance.now();
    if (rec.firstKey !== null && last !== null) rec.frames.push([now - rec.firstKey, now - last]);
    frame(now);
  });
  frame(null);
  return { ok: true };`;

// TASKS=1: the time of the page's timer and frame callbacks and of the bus's listeners while
// typing, by where each was asked for (the second line of its stack), to see where it goes; the
// callbacks of over 8 ms that ran within the longest frames; and the way of each key from its
// keydown: to its input event (the web view's own editing), to the end of the frame after it.
const TASK_SCRIPT = `
  const w = window, t = w.__DREVA_TEST_PAGE__, T = (w.__tasks = new Map()), L = (w.__longTasks = []);
  const K = (w.__keyWay = { input: [], frame: [] }), frameOf = w.requestAnimationFrame.bind(w);
  let wayFrom = null;
  w.addEventListener('keydown', () => {
    const k = (wayFrom = performance.now());
    frameOf(() => { const c = new MessageChannel(); c.port1.onmessage = () => K.frame.push(performance.now() - k); c.port2.postMessage(null); });
  }, true);
  w.addEventListener('input', () => { if (wayFrom !== null) K.input.push(performance.now() - wayFrom); wayFrom = null; }, true);
  const add = (where, d) => {
    const e = T.get(where) || [0, 0, 0]; e[0] += d; e[1]++; e[2] = Math.max(e[2], d); T.set(where, e);
    const first = w.__typing.firstKey;
    if (d > 8 && first !== null) L.push([performance.now() - first, d, where]);
  };
  const label = () => new Error().stack.split('\\n').slice(2, 4).join(' < ');
  const timed = (fn, where) => function (...a) { const s = performance.now(); try { return fn.apply(this, a); } finally { add(where, performance.now() - s); } };
  const wrap = (orig, kind) => function (fn, ...rest) { return orig.call(this, typeof fn === 'function' ? timed(fn, kind + ' ' + label()) : fn, ...rest); };
  w.setTimeout = wrap(w.setTimeout, 'timeout');
  w.requestAnimationFrame = wrap(w.requestAnimationFrame, 'frame');
  const emit = t.bus.emit.bind(t.bus);
  t.bus.emit = (name, payload) => { const s = performance.now(); try { return emit(name, payload); } finally { add('bus ' + name, performance.now() - s); } };
  const view = t.editor.view;
  view.update = timed(view.update, 'editor update');
  view.measure = timed(view.measure, 'editor measure');
  const channel = new MessageChannel();
  let keyAt = null;
  channel.port1.onmessage = () => { if (keyAt !== null) add('key task (to a message posted in its keydown)', performance.now() - keyAt); keyAt = null; };
  w.addEventListener('keydown', () => { keyAt = performance.now(); channel.port2.postMessage(null); }, true);
  return { ok: true };`;
const TASK_RESULT = `return { table: [...window.__tasks].sort((a, b) => b[1][0] - a[1][0]).slice(0, 30), long: window.__longTasks, way: window.__keyWay };`;
const LONG_FRAMES = 12;

/** The TASKS=1 table, then each of the longest frames with the long callbacks that ended in it. */
function printTasks(tasks, frames) {
  for (const [where, [total, calls, longest]] of tasks?.table ?? [])
    console.log(
      `  ${total.toFixed(0).padStart(7)} ms ${String(calls).padStart(6)} x, longest ${longest.toFixed(1)} ms  ${where}`,
    );
  const way = (list) => {
    const sorted = [...(list ?? [])].sort((a, b) => a - b);
    return sorted.length
      ? `${median(sorted).toFixed(0)} / ${sorted[Math.floor(sorted.length * 0.9)].toFixed(0)} ms`
      : 'n/a';
  };
  console.log(
    `  a key from its keydown (median / 90th percentile): to its input event ${way(tasks?.way?.input)}, ` +
      `to the end of the frame after it ${way(tasks?.way?.frame)}`,
  );
  const longest = [...(frames ?? [])].sort((a, b) => b[1] - a[1]).slice(0, LONG_FRAMES);
  for (const [end, gap] of longest) {
    const within = (tasks?.long ?? []).filter(([at]) => at > end - gap && at <= end);
    const named = within.map(([, d, where]) => `${d.toFixed(0)} ms ${where.split(' < ')[0]}`).join('; ');
    console.log(
      `  frame of ${gap.toFixed(0)} ms at ${(end / 1000).toFixed(1)} s: ${named || 'no long callback'}`,
    );
  }
}

export const TYPING_RESULT = `const r = window.__typing; return { keys: r.keys, arrivals: r.arrivals, frames: r.frames };`;

function windowId(env) {
  const found = spawnSync('xdotool', ['search', '--sync', '--name', 'Dreva Markdown$'], {
    env,
    encoding: 'utf8',
    timeout: 30_000,
  });
  return (found.stdout ?? '').trim().split('\n')[0] || null;
}

/**
 * Types TEXT through one xdotool that reads a command a line, a key every TYPING_DELAY_MS on the
 * bench's clock. xdotool's own "type --delay 25" sent a key every 15 ms (about 65 a second), so
 * the keys came faster than the figure says. Answers the time it took (ms).
 */
async function typeText(env, text) {
  const child = spawn('xdotool', ['-'], { env, stdio: ['pipe', 'ignore', 'ignore'] });
  const closed = new Promise((done) => {
    child.on('close', done);
    child.on('error', done);
  });
  const start = Date.now();
  for (let i = 0; i < text.length; i++) {
    const wait = start + i * TYPING_DELAY_MS - Date.now();
    if (wait > 0) await new Promise((wake) => setTimeout(wake, wait));
    child.stdin.write(`key --delay 0 ${text[i] === ' ' ? 'space' : text[i]}\n`);
  }
  child.stdin.end();
  await closed;
  return Date.now() - start;
}

/**
 * One start of the test build with the document at PATH, under the watcher for SECONDS; once its
 * page has loaded (within SECONDS), `withPage` gets its control channel and the run.
 */
function startWith(buildDir, env, work, path, seconds, withPage) {
  const exe = join(buildDir, 'dreva-markdown-test');
  const fifo = join(work, `control-${basename(path)}`);
  spawnSync('mkfifo', [fifo]);
  return oneStart(
    buildDir,
    env,
    [exe, path],
    { DREVA_TEST_CONTROL: fifo },
    async (lines, run) => {
      const loaded = await seen(lines, '[dreva-desktop] page loaded', 0, seconds);
      return withPage(loaded ? new Control(fifo, lines) : null, run, exe);
    },
    seconds + 60,
  );
}

/** The COUNT characters typed: words and spaces. */
export function typedText(count) {
  const words = 'the quick brown fox jumps over a lazy dog ';
  return words.repeat(Math.ceil(count / words.length)).slice(0, count);
}

/** Types into a freshly opened 1 MB document; answers the frame and arrival figures. */
async function typingRun(buildDir, env, work, path, prefix) {
  const count = Math.round((TYPING_SECONDS * 1000) / TYPING_DELAY_MS);
  const text = typedText(count);
  return startWith(buildDir, env, work, path, TYPING_SECONDS + 240, async (control) => {
    if (!control) return null;
    const ready = await control.ask(typingScript(prefix), 120);
    if (!ready?.ok) return { error: ready?.error ?? 'the page did not answer' };
    const id = windowId(env);
    if (!id) return { error: 'the window was not found' };
    spawnSync('xdotool', ['windowfocus', '--sync', id], { env, timeout: 10_000 });
    if (process.env.TASKS) await control.ask(TASK_SCRIPT, 30);
    const sent = await typeText(env, text);
    // What arrives late arrives within 60 s more, or counts as not arrived.
    let result = null;
    for (let wait = 0; wait < 60; wait++) {
      result = await control.ask(TYPING_RESULT, 60);
      if (result && result.arrivals.length >= count) break;
      await new Promise((wake) => setTimeout(wake, 1000));
    }
    if (process.env.TASKS) printTasks(await control.ask(TASK_RESULT, 60), result?.frames);
    if (process.env.TYPING_DUMP) writeFileSync(process.env.TYPING_DUMP, JSON.stringify(result));
    return result && { ...result, sent, count };
  });
}

export function typingFigures(run) {
  if (!run || run.error) return { error: run?.error ?? 'no complete run' };
  // Each character against its own key's time; a key that never became a character is late.
  const latency = run.arrivals.slice(0, run.keys.length).map((at, i) => at - run.keys[i]);
  const inTime = latency.filter((l) => l <= 200).length;
  const lastKey = run.keys.length ? run.keys[run.keys.length - 1] : 0;
  const byEnd = run.arrivals.filter((at) => at <= lastKey + 200).length;
  const early = run.frames.filter(([since]) => since <= 8000).map(([, gap]) => gap);
  const all = run.frames.map(([, gap]) => gap);
  return {
    count: run.count,
    sent: run.sent,
    arrived: run.arrivals.length,
    byEnd,
    inTime,
    p50: latency.length ? median(latency) : null,
    worst: latency.length ? Math.max(...latency) : null,
    longestEarly: early.length ? Math.max(...early) : null,
    longest: all.length ? Math.max(...all) : null,
    over20: all.filter((gap) => gap > 20).length,
    frames: all.length,
  };
}

// How long the page took to answer a trivial script, asked every second from the page's load
// until its first whole preview (or SECONDS): whether it stays editable while the preview builds.
const PING = `const t = window.__DREVA_TEST_PAGE__; return { rendered: t.startup.firstRender !== null };`;

/** One start with a document of TEXT; answers the start-up figures and how the page answered meanwhile. */
async function largeRun(buildDir, env, work, name, text, seconds) {
  const path = join(work, `${name}.md`);
  writeFileSync(path, text);
  let peak = 0;
  let capped = false;
  return startWith(buildDir, env, work, path, seconds, async (control, run, exe) => {
    const sampler = setInterval(() => {
      const memory = treeMemory(run.pid, exe);
      if (!memory) return;
      peak = Math.max(peak, memory.pss);
      if (memory.pss > MEMORY_CAP_KIB && !capped) {
        capped = true;
        spawnSync('kill', ['-KILL', String(memory.pid)]);
      }
    }, 500);
    try {
      if (!control) return { peak, capped, loaded: false };
      const loadedAt = Date.now() - run.startEpoch;
      let slowest = 0;
      let rendered = false;
      const until = Date.now() + seconds * 1000;
      while (!rendered && !capped && Date.now() < until) {
        const asked = Date.now();
        const answer = await control.ask(PING, Math.max(1, (until - asked) / 1000));
        slowest = Math.max(slowest, Date.now() - asked);
        if (!answer) break;
        rendered = answer.rendered;
        await new Promise((wake) => setTimeout(wake, 1000));
      }
      const page = rendered ? await control.ask(FIRST_RENDER_SCRIPT, 30) : null;
      const message = await control.ask(
        `return { text: document.querySelector('.dreva-render')?.textContent.slice(0, 120) ?? '' };`,
        30,
      );
      return {
        loaded: true,
        loadedAt,
        text: page?.text ? page.text - run.startEpoch : null,
        firstRender: page ? page.firstRender - run.startEpoch : null,
        slowest,
        rendered,
        peak,
        capped,
        shown: message?.text ?? null,
      };
    } finally {
      clearInterval(sampler);
    }
  });
}

// A single line of words, BYTES long.
function singleLine(bytes) {
  const words = 'lantern orchard granite meadow harbour thistle copper willow ember river ';
  return words.repeat(Math.ceil(bytes / words.length)).slice(0, bytes);
}

// Keys typed into the end of the single line through the view's dispatch: dispatch -> the
// editor's next frame, and -> "preview:rendered".
const SINGLE_LINE_KEYS = `
  const t = window.__DREVA_TEST_PAGE__, view = t.editor.view, bus = t.bus;
  while (t.startup.firstRender === null) await new Promise((r) => setTimeout(r, 50));
  const rows = [];
  for (let i = 0; i < 3; i++) {
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    const done = new Promise((r) => { const off = bus.on('preview:rendered', () => { off(); r(performance.now()); }); });
    const start = performance.now();
    view.dispatch({ changes: { from: 40, insert: 'x' } });
    const frame = await new Promise((r) => requestAnimationFrame(() => r(performance.now())));
    rows.push({ frame: frame - start, rendered: (await done) - start });
  }
  return { rows };`;

async function singleLineRun(buildDir, env, work, seconds) {
  const path = join(work, 'single-line.md');
  writeFileSync(path, singleLine(Math.round(2.9 * (1 << 20))));
  return startWith(buildDir, env, work, path, seconds, (control) =>
    control ? control.ask(SINGLE_LINE_KEYS, seconds) : null,
  );
}

/**
 * Prints every goal's figure: START holds ours and MiniBrowser's start-up figures (medians, ms
 * and PSS in KiB), BIG the starts with the 1 MB document. Then runs the typing and the large
 * documents, or only the ones ROWS names ("typing", "ten", "fifty", "single").
 */
export async function goalFigures(buildDir, env, work, start, big, rows = null) {
  const row = (name) => rows === null || rows.has(name);
  console.log(
    'goals (ours beside MiniBrowser where it has a figure; one run, side by side, on a loaded machine):',
  );
  if (rows === null) startFigures(start, big);
  if (row('typing')) await typingFigure(buildDir, env, work);
  if (row('ten')) await tenFigure(buildDir, env, work);
  if (row('fifty')) await fiftyFigure(buildDir, env, work);
  if (row('single')) await singleLineFigure(buildDir, env, work);
}

function startFigures(start, big) {
  const { ours, browser, pairs = [] } = start;
  if (ours && browser) {
    const ratio = ours.paint / browser.paint;
    console.log(
      `  1. frame painted, process start -> first paint: ours ${ms(ours.paint)}, MiniBrowser ${ms(browser.paint)}, ` +
        `ours / MiniBrowser ${ratio.toFixed(2)} (goal <= 1.20: ${met(ratio <= 1.2)}); navigation -> first paint: ` +
        `ours ${ms(ours.paint - ours.navigation)}, MiniBrowser ${ms(browser.paint - browser.navigation)}`,
    );
    if (pairs.length > 0)
      console.log(
        `     ours / MiniBrowser of each of the ${pairs.length} interleaved pairs: ${pairs.map((r) => r.toFixed(2)).join(', ')} ` +
          `(median ${median(pairs).toFixed(2)})`,
      );
    if (ours.bundle !== undefined)
      console.log(
        `     ours from the navigation: entry page ${ms(ours.html)}, the first bundle fetched and run ${ms(ours.bundle)}, ` +
          `first paint (the frame) ${ms(ours.paint - ours.navigation)}, the editor shell built in it (the application's chunk in) ${ms(ours.shell)}`,
      );
  } else console.log('  1. no complete start of ours or of MiniBrowser');
  const cell = (pick) => {
    const values = big.map(pick).filter((v) => v !== null && v !== undefined);
    return values.length ? median(values) : null;
  };
  if (big.length > 0) {
    const paint = cell((r) => r.paint);
    const text = cell((r) => r.text);
    const part = cell((r) => r.previewPart);
    const whole = cell((r) => r.firstRender);
    console.log(
      `  2. 1 MB document (medians of ${big.length}): the frame painted ${ms(paint)} after the start, ` +
        `the editor's text in a frame ${ms(text)} (${ms(text - paint)} after the frame, goal <= 1000: ${met(text - paint <= 1000)}); ` +
        `the preview's first part ${ms(part)}, the whole preview ${ms(whole)}; longest frame while it was built ${ms(cell((r) => r.longestFrame))}; MiniBrowser: no such figure`,
    );
  }
  const settled = big.filter((r) => r.settledMemory);
  if (ours?.pss && browser?.pss && settled.length > 0) {
    const bigPss = median(settled.map((r) => r.settledMemory.pss));
    const growth = (bigPss - ours.pss) / 1024;
    const over = (ours.pss - browser.pss) / 1024;
    console.log(
      `  3. PSS of all processes once idle: empty document ${mb(ours.pss)}, 1 MB document ${mb(bigPss)} ` +
        `(+${growth.toFixed(0)} MB, goal <= 100: ${met(growth <= 100)}); MiniBrowser's local page ${mb(browser.pss)} ` +
        `(ours empty +${over.toFixed(0)} MB, goal <= 60: ${met(over <= 60)})`,
    );
  } else console.log('  3. memory: a figure is missing');
}

async function typingFigure(buildDir, env, work) {
  const { text: docText, sections } = bigDocument(Number(process.env.TYPING_BYTES ?? 1 << 20));
  const path = join(work, 'typing-document.md');
  writeFileSync(path, docText);
  const typed = typingFigures(
    await typingRun(buildDir, env, work, path, `Paragraph ${Math.floor(sections / 2)}`),
  );
  printTyping(typed, 'real window');
}

/** Prints the frame (goal 4) and arrival (goal 6) lines of TYPED, typed through WAY. */
export function printTyping(typed, way) {
  if (typed.error) console.log(`  4./6. typing: ${typed.error}`);
  else {
    console.log(
      `  4. frames after the first keystroke on a freshly opened 1 MB document (${way}): longest in the first 8 s ` +
        `${ms(typed.longestEarly)}, longest of the run ${ms(typed.longest)}, ${typed.over20} of ${typed.frames} frames over 20 ms ` +
        `(goal: none over 20 ms: ${met(typed.longest !== null && typed.longest <= 20)})`,
    );
    console.log(
      `  6. typing at 40 characters a second for ${TYPING_SECONDS} s (${typed.count} keys, sent in ${(typed.sent / 1000).toFixed(1)} s): ` +
        `${typed.byEnd} in the document by the end, ${typed.arrived} within a minute after; ${typed.inTime} within 200 ms of their key ` +
        `(median ${ms(typed.p50)}, worst ${ms(typed.worst)}; goal: all: ${met(typed.inTime === typed.count)})`,
    );
  }
}

async function tenFigure(buildDir, env, work) {
  const ten = await largeRun(buildDir, env, work, 'ten-mb', bigDocument(10 << 20).text, 240);
  console.log(
    `  5. 10 MB document: ${ten?.loaded ? `the editor's text in a frame ${ms(ten.text)} after the start (goal <= 5000: ${met(ten.text !== null && ten.text <= 5000)}), ` + `the page answered within ${ms(ten.slowest)} at worst while the preview was built (${ten.rendered ? `whole ${ms(ten.firstRender)}` : 'not whole in 240 s'}), ` : 'the page did not load, '}peak PSS ${mb(ten?.peak ?? 0)}${ten?.capped ? ' (ended at the cap)' : ''}`,
  );
}

async function fiftyFigure(buildDir, env, work) {
  const fifty = await largeRun(buildDir, env, work, 'fifty-mb', bigDocument(50 << 20).text, 120);
  console.log(
    `     50 MB document: peak PSS ${mb(fifty?.peak ?? 0)}${fifty?.capped ? ` (ended at the ${mb(MEMORY_CAP_KIB)} cap: not bounded)` : ''}, ` +
      `${fifty?.loaded ? `page loaded ${ms(fifty.loadedAt)}, the editor's text in a frame ${ms(fifty.text)}, preview ${fifty.rendered ? 'whole' : 'not whole'}; it shows "${fifty.shown ?? ''}"` : 'the page did not load'}`,
  );
}

async function singleLineFigure(buildDir, env, work) {
  const single = await singleLineRun(buildDir, env, work, 240);
  if (!single?.rows) console.log('     2.9 MB single line: no answer in 240 s');
  else {
    // A key is answered when the editor's frame shows it; the preview follows after its debounce.
    const worst = Math.max(...single.rows.map((r) => r.frame));
    console.log(
      `     2.9 MB single line, 3 keys: editor frame ${single.rows.map((r) => ms(r.frame).trim()).join(', ')} ` +
        `(goal <= 100: ${met(worst <= 100)}); -> "preview:rendered" ${single.rows.map((r) => ms(r.rendered).trim()).join(', ')}`,
    );
  }
}

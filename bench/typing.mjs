// Typing into a freshly opened 1 MB document in the whole application (the page's start on a
// fake host, as the window opens a file) in headless Chromium: keys sent through Chromium's input
// at 40 a second from the page's load on, without waiting for the page, as xdotool sends them to
// the window; the figures of goals 4 and 6 of bench/goals.mjs. PROFILE=FILE also writes a CPU
// profile of the typing (CDP Profiler) there and prints where the main thread's time went;
// TYPING_DUMP=FILE writes the keys', arrivals' and frames' times there.
// Prints figures; never fails a build.
import { writeFileSync } from 'node:fs';
import { pathToFileURL } from 'node:url';
import { bigDocument } from './big-document.mjs';
import {
  printTyping,
  TYPING_DELAY_MS,
  TYPING_RESULT,
  TYPING_SECONDS,
  typedText,
  typingFigures,
  typingScript,
} from './goals.mjs';
import { openBenchPage } from './preview.mjs';

const sleep = (ms) => new Promise((wake) => setTimeout(wake, ms));
const run = (page, body) => page.evaluate(`(async () => { ${body} })()`);

// What Chromium's input takes for one character: a key down carrying the text, and its key up.
function keyEvents(char) {
  const space = char === ' ';
  const code = space ? 'Space' : `Key${char.toUpperCase()}`;
  const keyCode = space ? 32 : char.toUpperCase().charCodeAt(0);
  const common = { key: char, code, windowsVirtualKeyCode: keyCode, nativeVirtualKeyCode: keyCode };
  return [
    { type: 'keyDown', text: char, unmodifiedText: char, ...common },
    { type: 'keyUp', ...common },
  ];
}

/** Sends TEXT a key every TYPING_DELAY_MS on this clock, never waiting for the page to take one. */
async function typeText(cdp, text) {
  const start = Date.now();
  const taken = [];
  for (let i = 0; i < text.length; i++) {
    const wait = start + i * TYPING_DELAY_MS - Date.now();
    if (wait > 0) await sleep(wait);
    for (const event of keyEvents(text[i])) taken.push(cdp.send('Input.dispatchKeyEvent', event));
  }
  const sent = Date.now() - start;
  await Promise.all(taken);
  return sent;
}

// Self time by function, and the time under the functions a profile's frames name most often.
export function profileSummary(profile, top = Number(process.env.TOP ?? 25)) {
  const byId = new Map(profile.nodes.map((node) => [node.id, node]));
  const parent = new Map();
  for (const node of profile.nodes) for (const child of node.children ?? []) parent.set(child, node.id);
  const label = (node) => {
    const { functionName, url, lineNumber } = node.callFrame;
    return `${functionName || '(anonymous)'} ${url.split('/').pop()}:${lineNumber + 1}`;
  };
  const self = new Map();
  const total = new Map();
  let all = 0;
  for (let i = 0; i < profile.samples.length; i++) {
    const dt = (profile.timeDeltas[i + 1] ?? 0) / 1000;
    all += dt;
    let node = byId.get(profile.samples[i]);
    const name = label(node);
    self.set(name, (self.get(name) ?? 0) + dt);
    const seen = new Set();
    for (let id = node.id; id !== undefined; id = parent.get(id)) {
      const up = label(byId.get(id));
      if (seen.has(up)) continue;
      seen.add(up);
      total.set(up, (total.get(up) ?? 0) + dt);
    }
  }
  const rows = (map) =>
    [...map]
      .sort((a, b) => b[1] - a[1])
      .slice(0, top)
      .map(
        ([name, t]) =>
          `    ${t.toFixed(0).padStart(7)} ms ${((100 * t) / all).toFixed(1).padStart(5)}%  ${name}`,
      )
      .join('\n');
  return `  profile: ${all.toFixed(0)} ms sampled\n  self time:\n${rows(self)}\n  total time:\n${rows(total)}`;
}

// WEBKIT_IDLE=1: the page has neither idle callbacks nor a test for waiting input, as in
// WebKitGTK, so its own stand-in and timers take their place.
const WEBKIT_IDLE = `for (const name of ["requestIdleCallback", "cancelIdleCallback"]) { delete window[name]; delete Window.prototype[name]; } delete Navigator.prototype.scheduling;`;

export async function runTypingBench() {
  const { page, close } = await openBenchPage('typing', process.env.WEBKIT_IDLE ? WEBKIT_IDLE : null);
  try {
    const { text, sections } = bigDocument(Number(process.env.DOC_BYTES ?? 1 << 20));
    await page.evaluate((t) => window.start(t), text);
    const cdp = await page.context().newCDPSession(page);
    // AFTER_BUILD=1: the typing starts once the whole preview is built.
    if (process.env.AFTER_BUILD)
      await run(
        page,
        `const t = window.__DREVA_TEST_PAGE__; while (t.startup.firstRender === null) await new Promise((r) => setTimeout(r, 100));`,
      );
    const ready = await run(page, typingScript(`Paragraph ${Math.floor(sections / 2)}`));
    if (!ready?.ok) throw new Error(ready?.error ?? 'the page did not answer');
    const profiling = process.env.PROFILE;
    if (profiling) {
      await cdp.send('Profiler.enable');
      await cdp.send('Profiler.setSamplingInterval', { interval: 250 });
      await cdp.send('Profiler.start');
    }
    const tracing = process.env.TRACE;
    const events = [];
    if (tracing) {
      cdp.on('Tracing.dataCollected', ({ value }) => events.push(...value));
      await cdp.send('Tracing.start', {
        categories: 'devtools.timeline,blink,toplevel',
        transferMode: 'ReportEvents',
      });
    }
    const count = Math.round((TYPING_SECONDS * 1000) / TYPING_DELAY_MS);
    const sent = await typeText(cdp, typedText(count));
    let result = null;
    for (let wait = 0; wait < 60; wait++) {
      result = await run(page, TYPING_RESULT);
      if (result.arrivals.length >= count) break;
      await sleep(1000);
    }
    if (tracing) {
      const done = new Promise((resolve) => cdp.once('Tracing.tracingComplete', resolve));
      await cdp.send('Tracing.end');
      await done;
      writeFileSync(tracing, JSON.stringify(events));
    }
    if (profiling) {
      const { profile } = await cdp.send('Profiler.stop');
      writeFileSync(profiling, JSON.stringify(profile));
      console.log(profileSummary(profile));
    }
    if (process.env.TYPING_DUMP) writeFileSync(process.env.TYPING_DUMP, JSON.stringify(result));
    printTyping(typingFigures({ ...result, sent, count }), 'headless Chromium, keys through its input');
  } finally {
    await close();
  }
}

// Run directly (node bench/typing.mjs) or imported by the bench runner.
if (process.argv[1] && import.meta.url === pathToFileURL(process.argv[1]).href) {
  runTypingBench().catch((error) => {
    // A benchmark reports; it never fails the build.
    console.error('typing bench failed:', error);
  });
}

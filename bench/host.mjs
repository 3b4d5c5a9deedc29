// Host figures from the CMake build (BUILD_DIR, default "build"): the child-process runner, and
// start-up of the real program beside WebKitGTK's MiniBrowser showing a local page, both on
// one virtual display. Start-up is split into process start -> window mapped -> navigation
// start (the web process runs the page) -> first contentful paint. Then the program with a
// 1 MB document (bench/big-document.mjs) and the documents that froze the window
// (bench/freeze.mjs). Prints figures; never fails.
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { bigDocumentFigures, QUIET_SCRIPT } from './big-document.mjs';
import { freezeFigures } from './freeze.mjs';
import { goalFigures } from './goals.mjs';
import {
  Control,
  environment,
  median,
  oneStart,
  RUN_SECONDS,
  seen,
  startDisplay,
  treeMemory,
} from './window-harness.mjs';

const buildDir = resolve(process.env.BUILD_DIR ?? 'build');
const RUNS = Number(process.env.STARTUP_RUNS ?? 7);
// GOALS_ONLY=1: the start-up, 1 MB document and goal figures alone, without run_command and the freeze table.
const GOALS_ONLY = process.env.GOALS_ONLY === '1';
// GOAL_ROWS=typing,ten,fifty,single: only those goal rows, without the start-up and 1 MB runs.
const GOAL_ROWS = process.env.GOAL_ROWS ? new Set(process.env.GOAL_ROWS.split(',')) : null;

function runCommandFigures() {
  const exe = join(buildDir, 'bench/host/dreva-run-command-bench');
  if (!existsSync(exe)) {
    console.log(`run_command: ${exe} is not built (cmake --build ${buildDir}); skipped`);
    return;
  }
  process.stdout.write(spawnSync(exe, { encoding: 'utf8' }).stdout);
}

function miniBrowserPath() {
  const listed = spawnSync('dpkg', ['-L', 'libwebkit2gtk-4.1-0'], { encoding: 'utf8' });
  const path = (listed.stdout ?? '').split('\n').find((line) => line.endsWith('/MiniBrowser'));
  return path && existsSync(path) ? path : null;
}

// The page's epoch figures as figures after the process start.
const sinceStart = (page, run) =>
  page && { navigation: page.timeOrigin - run.startEpoch, paint: page.paint - run.startEpoch };

const PAINT_SCRIPT = `
  const paint = await new Promise((done) => {
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) if (e.name === 'first-contentful-paint') done(e.startTime);
    }).observe({ type: 'paint', buffered: true });
  });
  return { timeOrigin: performance.timeOrigin, paint: performance.timeOrigin + paint };`;

// Ours reports through its test build's control channel, once the window has opened it.
async function ours(env, work, n) {
  const exe = join(buildDir, 'dreva-markdown-test');
  const fifo = join(work, `control-${n}`);
  spawnSync('mkfifo', [fifo]);
  return oneStart(buildDir, env, [exe], { DREVA_TEST_CONTROL: fifo }, async (lines, run) => {
    // Asked once the page has loaded: a script run before would go with the blank page.
    if (!(await seen(lines, '[dreva-desktop] page loaded'))) return null;
    const control = new Control(fifo, lines);
    const page = await control.ask(PAINT_SCRIPT);
    const figures = sinceStart(page, run);
    const parts = await control.ask(PARTS_SCRIPT);
    // The memory once the page is idle, as for the 1 MB document.
    await control.ask(QUIET_SCRIPT);
    return figures && { ...figures, ...parts, pss: treeMemory(run.pid, exe)?.pss };
  });
}

// Where our navigation -> first paint goes (ms after the navigation): the entry page's bytes, the
// first bundle fetched and run (the module script runs before DOMContentLoaded), and the editor
// shell built in the painted frame once the application's chunk is in.
const PARTS_SCRIPT = `
  const nav = performance.getEntriesByType('navigation')[0];
  return { html: nav.responseEnd, bundle: nav.domContentLoadedEventStart, shell: window.__DREVA_TEST_PAGE__.startup.created };`;

// MiniBrowser's local page sends its figures to a local server as an image request.
function miniBrowserPage(work, port) {
  const page = join(work, 'page.html');
  writeFileSync(
    page,
    `<!doctype html><html><head><meta charset="utf-8"><title>A local page</title><script>
(async () => {${PAINT_SCRIPT.replace('return', 'const figures =')}
  new Image().src = 'http://127.0.0.1:${port}/?' + encodeURIComponent(JSON.stringify(figures));
})();
</script></head><body><h1>A local page</h1><p>Some text to paint.</p></body></html>`,
  );
  return page;
}

async function miniBrowser(env, path, page, beacons) {
  return oneStart(buildDir, env, [path, `file://${page}`], {}, async (_lines, run) => {
    const figures = sinceStart(await beacons.next(), run);
    // Its page has nothing more to do after the paint: a second for the process to settle.
    await new Promise((wake) => setTimeout(wake, 1000));
    return figures && { ...figures, pss: treeMemory(run.pid, path)?.pss };
  });
}

function beaconServer() {
  let waiting = null;
  const server = createServer((request, response) => {
    response.end();
    const query = decodeURIComponent(request.url.slice(2));
    if (waiting) waiting(JSON.parse(query));
    waiting = null;
  });
  return new Promise((done) =>
    server.listen(0, '127.0.0.1', () =>
      done({
        server,
        port: server.address().port,
        next: () =>
          new Promise((wake) => {
            waiting = wake;
            setTimeout(() => wake(null), RUN_SECONDS * 1000).unref();
          }),
      }),
    ),
  );
}

function summary(name, runs) {
  const good = runs.filter(Boolean);
  if (good.length === 0) return console.log(`  ${name.padEnd(34)} no complete run`);
  const cell = (key) =>
    median(good.map((run) => run[key]))
      .toFixed(0)
      .padStart(6);
  console.log(
    `  ${name.padEnd(34)} mapped ${cell('mapped')} ms   navigation ${cell('navigation')} ms   ` +
      `first paint ${cell('paint')} ms   (median of ${good.length})`,
  );
  return median(good.map((run) => run.paint));
}

async function startupFigures() {
  const exe = join(buildDir, 'dreva-markdown-test');
  const watch = join(buildDir, 'bench/host/dreva-start-watch');
  if (!existsSync(exe) || !existsSync(watch)) {
    console.log(`start-up: ${exe} or ${watch} is not built; skipped`);
    return;
  }
  const browser = miniBrowserPath();
  const work = mkdtempSync(join(tmpdir(), 'dreva-startup-'));
  const { xvfb, display } = await startDisplay();
  const beacons = await beaconServer();
  try {
    const env = environment(work, display);
    if (GOAL_ROWS) {
      await goalFigures(buildDir, env, work, {}, [], GOAL_ROWS);
      return;
    }
    const page = browser ? miniBrowserPage(work, beacons.port) : null;
    // One start of each first: caches (fonts, the web process's) are warm for every counted run.
    await ours(env, work, 'warm');
    if (browser) await miniBrowser(env, browser, page, beacons);
    const oursRuns = [];
    const browserRuns = [];
    for (let n = 0; n < RUNS; n++) {
      oursRuns.push(await ours(env, work, n));
      if (browser) browserRuns.push(await miniBrowser(env, browser, page, beacons));
    }
    console.log('start-up (process start -> window mapped -> navigation start -> first contentful paint)');
    const oursPaint = summary('Dreva Markdown (test build)', oursRuns);
    if (!browser) {
      console.log('  MiniBrowser: not found in the installed libwebkit2gtk-4.1-0 package');
    } else {
      const browserPaint = summary('MiniBrowser, a local page', browserRuns);
      if (oursPaint && browserPaint)
        console.log(`  first paint, ours / MiniBrowser: ${(oursPaint / browserPaint).toFixed(2)}`);
    }
    const big = await bigDocumentFigures(buildDir, env, work);
    const medians = (runs) => {
      const good = runs.filter(Boolean);
      if (good.length === 0) return null;
      const of = (key) => median(good.map((run) => run[key]).filter((v) => v !== undefined));
      return {
        paint: of('paint'),
        navigation: of('navigation'),
        pss: of('pss'),
        html: of('html'),
        bundle: of('bundle'),
        shell: of('shell'),
      };
    };
    // Run N of ours and run N of MiniBrowser were started one after the other.
    const pairs = oursRuns.flatMap((run, n) =>
      run && browserRuns[n] ? [run.paint / browserRuns[n].paint] : [],
    );
    await goalFigures(
      buildDir,
      env,
      work,
      { ours: medians(oursRuns), browser: medians(browserRuns), pairs },
      big,
    );
    if (!GOALS_ONLY) await freezeFigures(buildDir, env, work);
  } finally {
    beacons.server.close();
    xvfb.kill();
    rmSync(work, { recursive: true, force: true });
  }
}

if (!GOALS_ONLY) runCommandFigures();
await startupFigures().catch((error) => console.log(`start-up: stopped: ${error.stack ?? error}`));

// Host figures from the CMake build (BUILD_DIR, default "build"): the child-process runner, and
// start-up of the real program beside WebKitGTK's MiniBrowser showing a local page, both on
// one virtual display. Start-up is split into process start -> window mapped -> navigation
// start (the web process runs the page) -> first contentful paint. Prints figures; never fails.
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { open } from 'node:fs/promises';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { createInterface } from 'node:readline';

const buildDir = resolve(process.env.BUILD_DIR ?? 'build');
const RUNS = Number(process.env.STARTUP_RUNS ?? 7);
const RUN_SECONDS = 60;

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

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

function startDisplay() {
  return new Promise((done, failed) => {
    const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1600x1000x24', '-nolisten', 'tcp'], {
      stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
    });
    xvfb.on('error', failed);
    xvfb.stdio[3].once('data', (data) => done({ xvfb, display: `:${String(data).trim()}` }));
  });
}

// The web view's workarounds for a virtual display in a container, as the end-to-end runs use.
function environment(work, display) {
  const home = join(work, 'home');
  const env = { ...process.env, DISPLAY: display, HOME: home, NO_AT_BRIDGE: '1' };
  for (const [name, folder] of [
    ['XDG_CONFIG_HOME', 'config'],
    ['XDG_DATA_HOME', 'data'],
    ['XDG_CACHE_HOME', 'cache'],
    ['XDG_STATE_HOME', 'state'],
    ['XDG_RUNTIME_DIR', 'runtime'],
  ]) {
    env[name] = join(home, folder);
    mkdirSync(env[name], { recursive: true, mode: 0o700 });
  }
  env.WEBKIT_DISABLE_DMABUF_RENDERER = '1';
  const sandbox = spawnSync('bwrap', ['--ro-bind', '/', '/', '--unshare-all', 'true']);
  if (sandbox.status !== 0) env.WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS = '1';
  return env;
}

// One start under the watcher: resolves with {mapped, navigation, paint} in ms after the start;
// `awaitPage` gets the page's epoch figures (from the program's output lines or elsewhere).
function oneStart(env, argv, extraEnv, awaitPage) {
  return new Promise((done) => {
    const watch = join(buildDir, 'bench/host/dreva-start-watch');
    const child = spawn('dbus-run-session', ['--', watch, String(RUN_SECONDS), ...argv], {
      env: { ...env, ...extraEnv },
      stdio: ['pipe', 'pipe', 'pipe'],
    });
    const figures = {};
    let startEpoch = 0;
    const exited = new Promise((wake) => child.once('close', wake));
    const finish = (result) => {
      child.stdin.end();
      exited.then(() => done(result));
    };
    child.on('error', () => done(null));
    const lines = createInterface({ input: child.stdout });
    const pageLines = [];
    lines.on('line', (line) => {
      if (process.env.BENCH_DEBUG) console.log('>', line.slice(0, 200));
      const [word, value] = line.split(' ');
      if (word === 'start') startEpoch = Number(value);
      else if (word === 'mapped') figures.mapped = Number(value);
      else if (word === 'ended') finish(null);
      else pageLines.push(line);
    });
    createInterface({ input: child.stderr }).on('line', (line) => pageLines.push(line));
    awaitPage(pageLines).then((page) => {
      if (!page) return finish(null);
      figures.navigation = page.timeOrigin - startEpoch;
      figures.paint = page.paint - startEpoch;
      finish(figures);
    });
  });
}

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
  const seen = async (lines, prefix) => {
    for (let i = 0; i < RUN_SECONDS * 20; i++) {
      const line = lines.find((candidate) => candidate.includes(prefix));
      if (line) return line;
      await new Promise((wake) => setTimeout(wake, 50));
    }
    return null;
  };
  return oneStart(env, [exe], { DREVA_TEST_CONTROL: fifo }, async (lines) => {
    // Asked once the page has loaded: a script run before would go with the blank page.
    if (!(await seen(lines, '[dreva-desktop] page loaded'))) return null;
    const control = await open(fifo, 'w');
    await control.write(`async ${PAINT_SCRIPT.replace(/\n/g, ' ')}\n`);
    await control.close();
    const answer = await seen(lines, 'dreva-test: async ');
    if (!answer?.startsWith('dreva-test: async ok ')) return null;
    return JSON.parse(answer.slice('dreva-test: async ok '.length));
  });
}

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
  return oneStart(env, [path, `file://${page}`], {}, () => beacons.next());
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
      return;
    }
    const browserPaint = summary('MiniBrowser, a local page', browserRuns);
    if (oursPaint && browserPaint)
      console.log(`  first paint, ours / MiniBrowser: ${(oursPaint / browserPaint).toFixed(2)}`);
  } finally {
    beacons.server.close();
    xvfb.kill();
    rmSync(work, { recursive: true, force: true });
  }
}

runCommandFigures();
await startupFigures().catch((error) => console.log(`start-up: stopped: ${error.stack ?? error}`));

// What the host figures share: a virtual display, the web view's environment, one start of a
// program under bench/host/start_watch.cpp, the test build's control channel, and the resident
// memory of a process tree.
import { spawn, spawnSync } from 'node:child_process';
import { constants, mkdirSync, readdirSync, readFileSync, readlinkSync } from 'node:fs';
import { open } from 'node:fs/promises';
import { join } from 'node:path';
import { createInterface } from 'node:readline';

/** The longest a start may take before it counts as failed (seconds). */
export const RUN_SECONDS = 60;

/** The median of a list of numbers. */
export function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

/**
 * Starts Xvfb on a free display, key auto-repeat off (a late key release would type twice) and no
 * reset when its last client goes (a program connecting meanwhile fails); resolves with the
 * process and the display name.
 */
export function startDisplay() {
  return new Promise((done, failed) => {
    const xvfb = spawn(
      'Xvfb',
      ['-displayfd', '3', '-r', '-noreset', '-screen', '0', '1600x1000x24', '-nolisten', 'tcp'],
      {
        stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
      },
    );
    xvfb.on('error', failed);
    xvfb.stdio[3].once('data', (data) => done({ xvfb, display: `:${String(data).trim()}` }));
  });
}

/** A fresh home under WORK and the web view's workarounds for a virtual display in a container, as the end-to-end runs use. */
export function environment(work, display) {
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

/** Polls LINES (from index FROM) until one holds TEXT and answers it; null after SECONDS. */
export async function seen(lines, text, from = 0, seconds = RUN_SECONDS) {
  for (let i = 0; i < seconds * 20; i++) {
    const line = lines.slice(from).find((candidate) => candidate.includes(text));
    if (line) return line;
    await new Promise((wake) => setTimeout(wake, 50));
  }
  return null;
}

/**
 * One start of ARGV under the watcher, with its own session bus. `awaitPage` gets the output
 * lines (the program's and the watcher's) and the run ({startEpoch, pid}); its answer, with
 * `mapped` (ms after the start) added, is the result; null when it answers null or the program
 * ends first. The watcher ends the program after SECONDS at the latest.
 */
export function oneStart(buildDir, env, argv, extraEnv, awaitPage, seconds = RUN_SECONDS) {
  return new Promise((done) => {
    const watch = join(buildDir, 'bench/host/dreva-start-watch');
    const child = spawn('dbus-run-session', ['--', watch, String(seconds), ...argv], {
      env: { ...env, ...extraEnv },
      stdio: ['pipe', 'pipe', 'pipe'],
    });
    const run = { startEpoch: 0, pid: child.pid };
    let mapped = null;
    const exited = new Promise((wake) => child.once('close', wake));
    const finish = (result) => {
      child.stdin.end();
      exited.then(() => done(result));
    };
    child.on('error', () => done(null));
    const pageLines = [];
    createInterface({ input: child.stdout }).on('line', (line) => {
      if (process.env.BENCH_DEBUG) console.log('>', line.slice(0, 200));
      const [word, value] = line.split(' ');
      if (word === 'start') run.startEpoch = Number(value);
      else if (word === 'mapped') mapped = Number(value);
      else if (word === 'ended') finish(null);
      else pageLines.push(line);
    });
    createInterface({ input: child.stderr }).on('line', (line) => pageLines.push(line));
    awaitPage(pageLines, run).then(
      (figures) => finish(figures && { ...figures, mapped }),
      (error) => {
        console.log(`  a start stopped: ${error.stack ?? error}`);
        finish(null);
      },
    );
  });
}

/**
 * One start of the test build on the document at PATH with its control channel (a fifo NAME in
 * WORK): once the page has loaded, BODY(control, run, lines) answers the figures, as `oneStart`.
 */
export function startOnDocument(buildDir, env, work, path, name, body, seconds = RUN_SECONDS) {
  const fifo = join(work, name);
  spawnSync('mkfifo', [fifo]);
  const exe = join(buildDir, 'dreva-markdown-test');
  return oneStart(
    buildDir,
    env,
    [exe, path],
    { DREVA_TEST_CONTROL: fifo },
    async (lines, run) => {
      if (!(await seen(lines, '[dreva-desktop] page loaded', 0, seconds))) return null;
      return body(new Control(fifo, lines), run, lines);
    },
    seconds,
  );
}

const ANSWER = 'dreva-test: async ';

// Opens FIFO for writing once its reader is there (SECONDS at most): a program that is gone
// leaves no reader, and a plain open would wait for one for ever.
async function openWriter(fifo, seconds) {
  for (let i = 0; i < seconds * 20; i++) {
    try {
      const probe = await open(fifo, constants.O_WRONLY | constants.O_NONBLOCK);
      // A reader is there: the blocking open that the writes need returns at once.
      const writer = await open(fifo, 'w');
      await probe.close();
      return writer;
    } catch (error) {
      if (error.code !== 'ENXIO') throw error;
    }
    await new Promise((wake) => setTimeout(wake, 50));
  }
  return null;
}

/** The test build's control channel of one start: runs async function bodies in its page. */
export class Control {
  constructor(fifo, lines) {
    this.fifo = fifo;
    this.lines = lines;
  }

  /** Runs BODY in the page and answers the JSON value it settles with; null when it fails or takes over SECONDS. */
  async ask(body, seconds = RUN_SECONDS) {
    const from = this.lines.length;
    const control = await openWriter(this.fifo, seconds);
    if (!control) return null;
    await control.write(`async ${body.replace(/\n/g, ' ')}\n`);
    await control.close();
    const answer = await seen(this.lines, ANSWER, from, seconds);
    if (!answer?.startsWith(`${ANSWER}ok `)) {
      if (answer) console.log(`  the page answered: ${answer.slice(0, 300)}`);
      return null;
    }
    return JSON.parse(answer.slice(`${ANSWER}ok `.length));
  }
}

function processes() {
  const out = [];
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      // The command name is in brackets and may hold spaces; the parent follows the state.
      const rest = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      out.push({
        pid: Number(name),
        ppid: Number(rest[1]),
        comm: stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')')),
      });
    } catch {
      // gone meanwhile
    }
  }
  return out;
}

function kib(file, field) {
  try {
    const match = new RegExp(`^${field}:\\s+(\\d+) kB`, 'm').exec(readFileSync(file, 'utf8'));
    return match ? Number(match[1]) : 0;
  } catch {
    return 0;
  }
}

/** The process running EXE below ROOT and, after it, everything it started ({pid, ppid, comm}); empty when EXE is not running. */
export function processTree(root, exe) {
  const all = processes();
  const below = (pid) => all.filter((p) => p.ppid === pid).flatMap((p) => [p, ...below(p.pid)]);
  const host = below(root).find((p) => {
    try {
      return readlinkSync(`/proc/${p.pid}/exe`) === exe;
    } catch {
      return false;
    }
  });
  return host ? [host, ...below(host.pid)] : [];
}

/**
 * The resident memory of the process running EXE below ROOT and of everything it started (the
 * web and network processes), in KiB: {pid, host, helpers, rss, pss}; null when EXE is not running.
 */
export function treeMemory(root, exe) {
  const tree = processTree(root, exe);
  if (tree.length === 0) return null;
  const host = tree[0];
  const rss = (p) => kib(`/proc/${p.pid}/status`, 'VmRSS');
  return {
    pid: host.pid,
    host: rss(host),
    helpers: tree.slice(1).map((p) => ({ comm: p.comm, rss: rss(p) })),
    rss: tree.reduce((sum, p) => sum + rss(p), 0),
    pss: tree.reduce((sum, p) => sum + kib(`/proc/${p.pid}/smaps_rollup`, 'Pss'), 0),
  };
}

// Where the memory of the real program goes: its processes' PSS by kind of mapping (shared
// libraries, fonts, the brk heap, anonymous mappings by size, shared memory, other files), once
// idle with an empty document and with the 1 MB document (bench/big-document.mjs), and for the
// 1 MB document again with the preview taken out of the layout (what its render tree costs) and
// with the document emptied (what stays after it). The JS heap is the size after the web
// process's last collection, as JSC's own GC log prints it. Beside each PSS, the same without
// the pages of libraries and other files, which other programs on the machine share. Prints
// figures; never fails.
// Run: node bench/memory-breakdown.mjs (BUILD_DIR as bench/host.mjs; SETTLE_SECONDS, 3 by
// default, is the wait once idle: libpas hands back some of the open's pages only tens of seconds
// later).
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { bigDocument, FIRST_RENDER_SCRIPT, QUIET_SCRIPT } from './big-document.mjs';
import { environment, processTree, startDisplay, startOnDocument } from './window-harness.mjs';

const buildDir = resolve(process.env.BUILD_DIR ?? 'build');
const exe = join(buildDir, 'dreva-markdown-test');

// The kind of one mapping of /proc/PID/smaps from its path and size (KiB).
function kindOf(path, size) {
  if (!path) return size >= 65536 ? 'anon >=64M' : size >= 1024 ? 'anon 1-64M' : 'anon <1M';
  if (path === '[heap]') return 'brk heap';
  if (path.startsWith('[')) return path;
  if (path.startsWith('/memfd:') || path.startsWith('/dev/shm') || path.startsWith('/SYSV')) return 'shm';
  if (/\.(ttf|otf|ttc|pfb)\b/.test(path)) return 'fonts';
  if (/\.so(\.|$)/.test(path)) return 'libs';
  return 'other files';
}

// PSS (KiB) of one process by kind of mapping.
function pssByKind(pid) {
  const kinds = {};
  let current = null;
  let text;
  try {
    text = readFileSync(`/proc/${pid}/smaps`, 'utf8');
  } catch {
    return kinds;
  }
  for (const line of text.split('\n')) {
    const head = /^([0-9a-f]+)-([0-9a-f]+) \S+ \S+ \S+ \S+\s*(.*)$/.exec(line);
    if (head) {
      const size = (parseInt(head[2], 16) - parseInt(head[1], 16)) / 1024;
      current = kindOf(head[3], size);
      kinds[current] ??= 0;
    } else if (current && line.startsWith('Pss:')) kinds[current] += Number(line.split(/\s+/)[1]);
  }
  return kinds;
}

const mb = (kib) => `${(kib / 1024).toFixed(1)} MB`;

// The web process's collections so far, from JSC's GC log: the kind of each and the heap's size
// as it began. What was allocated after the last one is not in the size after it: one full
// collection halfway through the open and none after leaves the open's later garbage uncounted,
// and which of the two ends a run is what moves its PSS.
function collectionsOf(lines) {
  const kinds = lines
    .map((line) => /START \S+ (\d+)kb => (Eden|Full)Collection/.exec(line))
    .filter(Boolean)
    .map(([, kib, kind]) => `${kind.toLowerCase()} at ${mb(Number(kib))}`);
  return kinds.length ? `; collections so far: ${kinds.join(', ')}` : '';
}

function printTree(label, root, lines) {
  const heaps = lines.map((line) => /=> (\d+)kb/.exec(line)?.[1]).filter(Boolean);
  const rows = processTree(root, exe).map((p) => ({ comm: p.comm, kinds: pssByKind(p.pid) }));
  const sum = (kinds) => Object.values(kinds).reduce((a, b) => a + b, 0);
  const total = rows.reduce((a, row) => a + sum(row.kinds), 0);
  const heap = heaps.length ? `${(Number(heaps.at(-1)) / 1024).toFixed(1)} MB` : 'no collection yet';
  const files = rows.reduce((a, row) => a + FILE_KINDS.reduce((b, kind) => b + (row.kinds[kind] ?? 0), 0), 0);
  console.log(
    `  ${label}: PSS of all processes ${mb(total)} (${mb(total - files)} without libraries and files); ` +
      `JS heap after the last collection ${heap}${collectionsOf(lines)}`,
  );
  for (const { comm, kinds } of rows) {
    const parts = Object.entries(kinds)
      .filter(([, kib]) => kib >= 512)
      .sort((a, b) => b[1] - a[1])
      .map(([kind, kib]) => `${kind} ${mb(kib)}`);
    console.log(`    ${comm.padEnd(16)} ${mb(sum(kinds)).padStart(9)}   ${parts.join(', ')}`);
  }
  return { total, own: total - files };
}

// Pages of files: other programs that map the same libraries (another WebKit process on the
// machine) take their share of them, so their PSS moves between two runs of the same program.
const FILE_KINDS = ['libs', 'fonts', 'other files'];

const HIDE_PREVIEW = `
  document.querySelector('.dreva-render').style.display = 'none';
  await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  return {};`;

const EMPTY_DOCUMENT = `
  const t = window.__DREVA_TEST_PAGE__, view = t.editor.view;
  document.querySelector('.dreva-render').style.display = '';
  const done = new Promise((r) => { const off = t.bus.on('preview:rendered', () => { off(); r(); }); });
  view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: '' } });
  await done;
  return {};`;

const SETTLE_MS = Number(process.env.SETTLE_SECONDS ?? 3) * 1000;

// Once idle, and a few seconds for the allocators to hand back what they free late.
async function settle(control) {
  await control.ask(QUIET_SCRIPT);
  await new Promise((wake) => setTimeout(wake, SETTLE_MS));
}

const work = mkdtempSync(join(tmpdir(), 'dreva-memory-'));
const { xvfb, display } = await startDisplay();
try {
  const env = { ...environment(work, display), JSC_logGC: '1' };
  const empty = join(work, 'empty.md');
  writeFileSync(empty, '');
  const big = join(work, 'big-document.md');
  writeFileSync(big, bigDocument().text);
  console.log('memory by process and kind of mapping (PSS once idle):');
  const figures = [];
  for (const [name, path] of [
    ['empty document', empty],
    ['1 MB document', big],
  ]) {
    await startOnDocument(
      buildDir,
      env,
      work,
      path,
      `memory-${path === big ? 'big' : 'empty'}`,
      async (control, run, lines) => {
        await control.ask(FIRST_RENDER_SCRIPT, 300);
        await settle(control);
        figures.push(printTree(name, run.pid, lines));
        if (path !== big) return {};
        await control.ask(HIDE_PREVIEW);
        await settle(control);
        printTree(`${name}, the preview out of the layout`, run.pid, lines);
        await control.ask(EMPTY_DOCUMENT, 120);
        await settle(control);
        printTree(`${name}, then emptied`, run.pid, lines);
        return {};
      },
      400,
    );
  }
  const [small, full] = figures;
  if (small && full) {
    const plus = (kib) => `+${mb(kib)}`;
    console.log(
      `  1 MB document over the empty one: PSS ${plus(full.total - small.total)}, ` +
        `without libraries and files ${plus(full.own - small.own)}`,
    );
  }
} catch (error) {
  console.log(`memory breakdown: stopped: ${error.stack ?? error}`);
} finally {
  xvfb.kill();
  rmSync(work, { recursive: true, force: true });
}

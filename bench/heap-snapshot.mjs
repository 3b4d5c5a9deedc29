// What the page's heap holds once idle, from heap snapshots of the whole application in headless
// Chromium (the bench page of bench/typing.mjs) with an empty and with the 1 MB document: the
// size reachable from the page's roots (JS objects and the DOM they reach), the growth by owner
// (each object counted under the property names of its shortest path from the roots, the first
// HEAP_DEPTH of them), and what cutting fields would free (HEAP_FREE="a.b.c+d.e,f.g": the objects
// no longer reachable once all fields of a group are cut, each field a path of property names from
// the global object). Chromium's heap is not WebKit's, but what the page keeps is the same: this
// tells what the real window's JS heap and DOM are made of. The fake host of the bench page keeps
// copies (under "start.bridge") that the real host keeps in its own process. HEAP_SNAPSHOTS=DIR
// also writes the two snapshots there, for the browser's devtools. HEAP_ALLOC=1 also samples what
// the JS heap allocated while the 1 MB document opened, collected or not (what the real window's
// collector and allocators were left with), by function (PROFILE=1 keeps the functions' names),
// and with HEAP_SNAPSHOTS writes that sampling there too, as opening.heapprofile.
// Prints figures; never fails.
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { bigDocument } from './big-document.mjs';
import { openBenchPage } from './preview.mjs';

const DEPTH = Number(process.env.HEAP_DEPTH ?? 8);
const TOP = Number(process.env.HEAP_TOP ?? 30);
const mb = (bytes) => `${(bytes / 1048576).toFixed(2)} MB`;

// Once the first render is in and the idle preparation after it is done, as a user finds the page.
const IDLE_SCRIPT = `
  const t = window.__DREVA_TEST_PAGE__;
  while (!t.app?.editor || t.startup.firstRender === null) await new Promise((r) => setTimeout(r, 50));
  const renderer = t.app.editor.preview.renderer, until = performance.now() + 30000;
  while ((renderer.isBuilding || renderer.preparing?.pending) && performance.now() < until)
    await new Promise((r) => setTimeout(r, 50));
  await new Promise((r) => setTimeout(r, 2000));`;

/** A heap snapshot's graph, with the walks the figures need. */
class HeapGraph {
  constructor(json) {
    const { meta } = json.snapshot;
    this.nodeFields = meta.node_fields.length;
    this.edgeFields = meta.edge_fields.length;
    this.nodeTypes = meta.node_types[0];
    this.edgeTypes = meta.edge_types[0];
    this.nodes = json.nodes;
    this.edges = json.edges;
    this.strings = json.strings;
    this.count = this.nodes.length / this.nodeFields;
    const edgeCount = meta.node_fields.indexOf('edge_count');
    this.firstEdge = new Uint32Array(this.count + 1);
    for (let n = 0, e = 0; n < this.count; n++) {
      this.firstEdge[n] = e;
      e += this.nodes[n * this.nodeFields + edgeCount];
    }
    this.firstEdge[this.count] = this.edges.length / this.edgeFields;
    this.selfIndex = meta.node_fields.indexOf('self_size');
    this.weak = this.edgeTypes.indexOf('weak');
  }

  self(n) {
    return this.nodes[n * this.nodeFields + this.selfIndex];
  }

  name(n) {
    return this.strings[this.nodes[n * this.nodeFields + 1]];
  }

  target(e) {
    return this.edges[e * this.edgeFields + 2] / this.nodeFields;
  }

  // The property name of an edge; null for elements and the engine's own links.
  propertyName(e) {
    const type = this.edgeTypes[this.edges[e * this.edgeFields]];
    return type === 'property' || type === 'context'
      ? this.strings[this.edges[e * this.edgeFields + 1]]
      : null;
  }

  /** Visits the nodes reachable from the root over strong edges not in CUT, nearest first. */
  *walk(cut = new Set()) {
    const seen = new Uint8Array(this.count);
    const queue = new Int32Array(this.count);
    let head = 0;
    let tail = 0;
    queue[tail++] = 0;
    seen[0] = 1;
    while (head < tail) {
      const n = queue[head++];
      for (let e = this.firstEdge[n]; e < this.firstEdge[n + 1]; e++) {
        if (this.edges[e * this.edgeFields] === this.weak || cut.has(e)) continue;
        const to = this.target(e);
        if (seen[to]) continue;
        seen[to] = 1;
        queue[tail++] = to;
        yield { from: n, edge: e, to };
      }
    }
  }

  /** The self sizes of everything reachable from the root, without the edges in CUT. */
  reachable(cut) {
    let total = this.self(0);
    for (const { to } of this.walk(cut)) total += this.self(to);
    return total;
  }

  /** Self sizes by the first DEPTH property names of each node's shortest path from the root. */
  owners(depth) {
    const path = new Array(this.count);
    path[0] = '';
    const sums = new Map();
    for (const { from, edge, to } of this.walk()) {
      const up = path[from];
      const name = this.propertyName(edge);
      path[to] = name && up.split('.').length <= depth ? (up ? `${up}.${name}` : name) : up;
      sums.set(path[to], (sums.get(path[to]) ?? 0) + this.self(to));
    }
    return sums;
  }

  /** The edge at the end of a path of property names from a global object; -1 when there is none. */
  edgeAt(path) {
    for (let w = 0; w < this.count; w++) {
      if (!this.name(w).startsWith('Window')) continue;
      let n = w;
      let found = -1;
      for (const name of path.split('.')) {
        found = -1;
        for (let e = this.firstEdge[n]; e < this.firstEdge[n + 1] && found < 0; e++)
          if (this.propertyName(e) === name) found = e;
        if (found < 0) break;
        n = this.target(found);
      }
      if (found >= 0) return found;
    }
    return -1;
  }
}

// The allocations the sampling profile took, by function: own and with what it called.
function allocationsByFunction(profile) {
  const own = new Map();
  const under = new Map();
  // join, slice, Map and the like tell nothing alone: charged to the page's function calling them.
  const caller = new Map();
  const label = ({ callFrame: f }) =>
    `${f.functionName || '(anonymous)'} ${f.url.split('/').pop()}:${f.lineNumber + 1}`;
  const visit = (node, stack, jsCaller = '(root)') => {
    const name = label(node);
    own.set(name, (own.get(name) ?? 0) + node.selfSize);
    const charged = node.callFrame.url ? name : jsCaller;
    caller.set(charged, (caller.get(charged) ?? 0) + node.selfSize);
    const inner = stack.includes(name) ? stack : [...stack, name];
    let sum = node.selfSize;
    for (const child of node.children) sum += visit(child, inner, charged);
    if (inner !== stack) under.set(name, (under.get(name) ?? 0) + sum);
    return sum;
  };
  return { total: visit(profile.head, []), own, under, caller };
}

function printTop(title, sizes) {
  console.log(`  ${title}:`);
  for (const [name, size] of [...sizes].sort((a, b) => b[1] - a[1]).slice(0, TOP))
    console.log(`    ${mb(size).padStart(9)}  ${name}`);
}

async function snapshotOf(name, text, allocations = false) {
  const { page, close } = await openBenchPage('typing');
  try {
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('HeapProfiler.enable');
    if (allocations) {
      await cdp.send('HeapProfiler.startSampling', {
        samplingInterval: 4096,
        includeObjectsCollectedByMajorGC: true,
        includeObjectsCollectedByMinorGC: true,
      });
    }
    await page.evaluate((t) => window.start(t), text);
    await page.evaluate(`(async () => { ${IDLE_SCRIPT} })()`);
    if (allocations) {
      const { profile } = await cdp.send('HeapProfiler.stopSampling');
      if (process.env.HEAP_SNAPSHOTS)
        writeFileSync(join(process.env.HEAP_SNAPSHOTS, 'opening.heapprofile'), JSON.stringify(profile));
      const { total, own, under, caller } = allocationsByFunction(profile);
      console.log(`  allocated while the 1 MB document opened, collected or not: ${mb(total)}`);
      printTop('by function, its own', own);
      printTop('by function, with what it called', under);
      printTop('by function, its own and the built-ins it called', caller);
    }
    await cdp.send('HeapProfiler.collectGarbage');
    const used = await page.evaluate('performance.memory?.usedJSHeapSize ?? 0');
    const chunks = [];
    cdp.on('HeapProfiler.addHeapSnapshotChunk', ({ chunk }) => chunks.push(chunk));
    await cdp.send('HeapProfiler.takeHeapSnapshot', { reportProgress: false });
    const json = chunks.join('');
    if (process.env.HEAP_SNAPSHOTS)
      writeFileSync(join(process.env.HEAP_SNAPSHOTS, `${name}.heapsnapshot`), json);
    return { graph: new HeapGraph(JSON.parse(json)), used };
  } finally {
    await close();
  }
}

export async function runHeapSnapshotBench() {
  console.log(
    'heap of the whole application in headless Chromium once idle (JS objects and the DOM they reach):',
  );
  const empty = await snapshotOf('empty', '');
  const big = await snapshotOf('big-document', bigDocument().text, process.env.HEAP_ALLOC === '1');
  for (const [label, { graph, used }] of [
    ['empty document', empty],
    ['1 MB document', big],
  ])
    console.log(`  ${label}: reachable ${mb(graph.reachable())}, JS heap used ${mb(used)}`);
  const before = empty.graph.owners(DEPTH);
  const growth = [...big.graph.owners(DEPTH)]
    .map(([path, size]) => [path, size - (before.get(path) ?? 0)])
    .sort((a, b) => b[1] - a[1])
    .slice(0, TOP);
  console.log(`  growth by owner (the first ${DEPTH} names of the shortest path from the roots):`);
  for (const [path, size] of growth)
    console.log(`    ${mb(size).padStart(9)}  ${path || '(the engine and page roots)'}`);
  const groups = (process.env.HEAP_FREE ?? '').split(',').filter(Boolean);
  if (groups.length === 0) return;
  const all = big.graph.reachable();
  console.log('  freed in the 1 MB document by cutting:');
  for (const group of groups) {
    const edges = group.split('+').map((path) => [path, big.graph.edgeAt(path)]);
    const missing = edges.filter(([, e]) => e < 0).map(([path]) => path);
    const freed = all - big.graph.reachable(new Set(edges.map(([, e]) => e).filter((e) => e >= 0)));
    console.log(
      `    ${mb(freed).padStart(9)}  ${group}${missing.length ? ` (not found: ${missing.join(', ')})` : ''}`,
    );
  }
}

// Run directly (node bench/heap-snapshot.mjs).
if (process.argv[1] && import.meta.url === pathToFileURL(process.argv[1]).href) {
  runHeapSnapshotBench().catch((error) => {
    // A benchmark reports; it never fails the build.
    console.error('heap snapshot bench failed:', error);
  });
}

// The import graph between the folders of ui/ and the loops in it. A folder's tests stand apart:
// nothing imports a test, so a test reaching into a folder above its own closes no loop.
// Run directly, it prints every loop with the imports that make it and fails when there is one.
import { readdirSync, readFileSync } from 'node:fs';
import { dirname, join, relative, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import ts from 'typescript';

const SOURCE = /\.(?:ts|mts)$/;
const TEST = /\.test\.(?:ts|mts)$/;

function sourceFiles(dir, out = []) {
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) sourceFiles(path, out);
    else if (SOURCE.test(entry.name) && !entry.name.endsWith('.d.ts') && !TEST.test(entry.name))
      out.push(path);
  }
  return out;
}

/**
 * Folder to folder imports under root: a map from "from -> to" to the imports ("file: specifier")
 * that make the edge. Static, type-only, re-exporting and dynamic imports all count.
 */
export function folderEdges(root) {
  const base = resolve(root);
  const folderOf = (path) => relative(base, path).split(sep)[0];
  const edges = new Map();
  for (const file of sourceFiles(base)) {
    const { importedFiles } = ts.preProcessFile(readFileSync(file, 'utf8'), true, true);
    for (const { fileName } of importedFiles) {
      if (!fileName.startsWith('.')) continue;
      const target = resolve(dirname(file), fileName);
      if (relative(base, target).startsWith('..')) continue;
      const [from, to] = [folderOf(file), folderOf(target)];
      if (from === to) continue;
      const key = `${from} -> ${to}`;
      if (!edges.has(key)) edges.set(key, []);
      edges.get(key).push(`${relative(base, file)}: ${fileName}`);
    }
  }
  return edges;
}

/** The groups of folders that reach one another (strongly connected, two or more), each sorted. */
export function folderLoops(edges) {
  const next = new Map();
  for (const key of edges.keys()) {
    const [from, to] = key.split(' -> ');
    if (!next.has(from)) next.set(from, []);
    if (!next.has(to)) next.set(to, []);
    next.get(from).push(to);
  }
  // Tarjan's algorithm; the graph has a dozen nodes, so recursion is fine.
  const index = new Map();
  const low = new Map();
  const stack = [];
  const onStack = new Set();
  const loops = [];
  const visit = (v) => {
    index.set(v, index.size);
    low.set(v, index.get(v));
    stack.push(v);
    onStack.add(v);
    for (const w of next.get(v)) {
      if (!index.has(w)) {
        visit(w);
        low.set(v, Math.min(low.get(v), low.get(w)));
      } else if (onStack.has(w)) low.set(v, Math.min(low.get(v), index.get(w)));
    }
    if (low.get(v) !== index.get(v)) return;
    const group = [];
    let w;
    do {
      w = stack.pop();
      onStack.delete(w);
      group.push(w);
    } while (w !== v);
    if (group.length > 1) loops.push(group.sort());
  };
  for (const v of [...next.keys()].sort()) if (!index.has(v)) visit(v);
  return loops;
}

/** Every edge between two folders of one loop, with its imports, for a reader to break it. */
export function describeLoops(edges, loops) {
  const lines = [];
  for (const group of loops) {
    lines.push(`loop: ${group.join(', ')}`);
    for (const [key, imports] of [...edges].sort()) {
      const [from, to] = key.split(' -> ');
      if (!group.includes(from) || !group.includes(to)) continue;
      lines.push(`  ${key}`, ...imports.map((line) => `    ${line}`));
    }
  }
  return lines.join('\n');
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const root = process.argv[2] ?? join(dirname(fileURLToPath(import.meta.url)), '..', 'ui');
  const edges = folderEdges(root);
  const loops = folderLoops(edges);
  if (loops.length > 0) {
    console.log(describeLoops(edges, loops));
    process.exit(1);
  }
  console.log(`no loops between the folders of ${relative(process.cwd(), root) || '.'}`);
}

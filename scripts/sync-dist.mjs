// Makes TARGET hold exactly the files of STAGING, writing only those whose content changed, then
// removes STAGING: an unchanged file keeps its time, so the host's embedded table is not built
// again for a UI build that produced the same files.
//   node scripts/sync-dist.mjs STAGING TARGET
import { existsSync, mkdirSync, readFileSync, readdirSync, rmSync, rmdirSync, writeFileSync } from 'node:fs';
import { dirname, join, relative } from 'node:path';

function filesUnder(dir) {
  if (!existsSync(dir)) return [];
  return readdirSync(dir, { recursive: true, withFileTypes: true })
    .filter((entry) => entry.isFile())
    .map((entry) => relative(dir, join(entry.parentPath, entry.name)));
}

const [staging, target] = process.argv.slice(2);
if (!staging || !target) {
  console.error('usage: node scripts/sync-dist.mjs STAGING TARGET');
  process.exit(2);
}
const built = new Set(filesUnder(staging));
if (!built.has('index.html')) {
  console.error(`sync-dist: ${staging} holds no index.html; ${target} is left as it was`);
  process.exit(1);
}
let written = 0;
for (const name of built) {
  const bytes = readFileSync(join(staging, name));
  const to = join(target, name);
  if (existsSync(to) && readFileSync(to).equals(bytes)) continue;
  mkdirSync(dirname(to), { recursive: true });
  writeFileSync(to, bytes);
  written++;
}
let removed = 0;
for (const name of filesUnder(target)) {
  if (built.has(name)) continue;
  rmSync(join(target, name));
  removed++;
}
// Folders left empty by removed files.
for (const entry of readdirSync(target, { recursive: true, withFileTypes: true }).reverse()) {
  const dir = join(entry.parentPath, entry.name);
  if (entry.isDirectory() && readdirSync(dir).length === 0) rmdirSync(dir);
}
rmSync(staging, { recursive: true, force: true });
console.log(`sync-dist: ${written} written, ${removed} removed, ${built.size - written} unchanged`);

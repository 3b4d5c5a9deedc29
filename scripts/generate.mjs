// Runs every data generator (scripts/generators/*.mjs) so that generated tables exist before
// type checking, tests and the UI build. Generated files end in ".generated.ts" or ".generated.css"
// and are not committed.
import { readdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const dir = join(dirname(fileURLToPath(import.meta.url)), 'generators');
for (const name of readdirSync(dir)
  .filter((n) => n.endsWith('.mjs'))
  .sort()) {
  const mod = await import(pathToFileURL(join(dir, name)).href);
  await mod.default();
}

// The engine as the program ships it: bench/engine-entry.ts bundled by Vite (the program's own
// build tool, library mode, minified like the app build) into a temporary file and imported from
// there, so benchmarks time one optimised module, not each source module run through tsx.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { build } from 'vite';
import type * as Engine from './engine-entry';

export type EngineModule = typeof Engine;

export interface LoadedEngine {
  engine: EngineModule;
  /** Which form was measured, for the printed figures. */
  form: string;
}

/** Bundles and imports the engine; the temporary folder is removed once it is loaded. */
export async function loadBundledEngine(): Promise<LoadedEngine> {
  const outDir = mkdtempSync(join(tmpdir(), 'dreva-bench-engine-'));
  try {
    await build({
      configFile: false,
      logLevel: 'silent',
      build: {
        outDir,
        emptyOutDir: true,
        target: 'es2022',
        minify: true,
        lib: {
          entry: new URL('./engine-entry.ts', import.meta.url).pathname,
          formats: ['es'],
          fileName: () => 'engine.mjs',
        },
      },
    });
    const engine = (await import(pathToFileURL(join(outDir, 'engine.mjs')).href)) as EngineModule;
    return { engine, form: 'Vite bundle (minified, es2022)' };
  } finally {
    rmSync(outDir, { recursive: true, force: true });
  }
}

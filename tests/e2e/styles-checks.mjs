// The kitchen's computed-style table in the real program's WebKitGTK view: the kitchen script is
// built and injected into the app page, which carries the app's own stylesheet, and every stage
// runs at its window width. A property the engine knows only prefixed shows up here.
//   node webdriver.mjs PORT EXE styles-checks.mjs OUTPUT_DIR
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'vite';

const here = fileURLToPath(new URL('.', import.meta.url));
const WIDTH = 1280;
const HEIGHT = 800;

async function kitchenScript(outDir) {
  await build({
    configFile: false,
    logLevel: 'warn',
    // Library builds leave process.env to their users; the page has none.
    define: { 'process.env.NODE_ENV': '"production"' },
    build: {
      outDir,
      emptyOutDir: false,
      target: 'es2022',
      lib: {
        entry: join(here, 'kitchen-entry.ts'),
        formats: ['iife'],
        name: 'kitchen',
        fileName: () => 'kitchen.js',
      },
    },
  });
  return readFileSync(join(outDir, 'kitchen.js'), 'utf8');
}

/** Sizes the window so that the page is WIDTH CSS pixels wide, whatever the frame around it. */
async function setWidth(session, width) {
  for (let attempt = 0; attempt < 50; attempt++) {
    const inner = await session.execute('return window.innerWidth');
    if (inner === width) return;
    const rect = await session.windowRect();
    await session.setWindowRect({ width: rect.width + width - inner, height: HEIGHT });
  }
  throw new Error(`the page did not become ${width}px wide`);
}

export default async function (session, output) {
  const start = Date.now();
  const log = (text) => console.log(`styles: ${((Date.now() - start) / 1000).toFixed(1)}s ${text}`);
  const script = await kitchenScript(output);
  // The diagrams and math of the kitchen take their time on a loaded machine.
  await session.setTimeouts({ script: 120000 });
  await session.executeAsync(
    `const done = arguments[0];
     const loaded = () => document.getElementById('dreva-root')?.dataset.state === 'loaded';
     const wait = () => (loaded() ? done() : setTimeout(wait, 20));
     wait();`,
  );
  await session.execute(script);
  await session.executeAsync('window.kitchen.ready.then(() => arguments[0]())');
  log('the kitchen is on the page');
  const failures = [];
  for (const { name, width } of await session.execute('return window.kitchenTable.stageList()')) {
    await setWidth(session, width ?? WIDTH);
    const failed = await session.executeAsync(
      'window.kitchenTable.runStage(arguments[0]).then(arguments[1])',
      [name],
    );
    failures.push(...failed.map((f) => `${name}: ${f}`));
    log(`${failed.length === 0 ? 'ok  ' : 'FAIL'} ${name}`);
  }
  assert.deepEqual(failures, []);
  console.log('styles: the computed-style table holds in WebKitGTK');
}

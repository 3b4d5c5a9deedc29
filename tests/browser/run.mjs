// Runs every browser test: builds the test pages with Vite, serves them on 127.0.0.1 and drives
// headless Chromium through playwright-core. A test file is any *.browser.mjs below this folder; it
// exports a list of { name, page, run(ctx) } and each test gets a fresh page.
import { mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, relative } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';
import { build } from 'vite';
import { serveStatic } from './lib/static-server.mjs';

const here = fileURLToPath(new URL('.', import.meta.url));
const outDir = fileURLToPath(new URL('../../test-output/browser/', import.meta.url));

const CHROMIUM = '/usr/bin/chromium';
const ARGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

function findTests(dir) {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) return entry.name === 'pages' || entry.name === 'lib' ? [] : findTests(path);
    return entry.name.endsWith('.browser.mjs') ? [path] : [];
  });
}

async function main() {
  const filter = process.argv[2];
  await build({ configFile: join(here, 'vite.config.mjs') });
  const server = await serveStatic(outDir);
  const profile = mkdtempSync(join(tmpdir(), 'dreva-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    args: ARGS,
    viewport: { width: 1200, height: 800 },
  });
  let passed = 0;
  let failed = 0;
  try {
    for (const file of findTests(here)) {
      const tests = (await import(pathToFileURL(file).href)).default;
      for (const test of tests) {
        const label = `${relative(here, file)} > ${test.name}`;
        if (filter && !label.includes(filter)) continue;
        const page = await context.newPage();
        const errors = [];
        page.on('pageerror', (error) => errors.push(error.message));
        try {
          await page.goto(new URL(test.page, server.url).href);
          await page.waitForFunction(() => window.__testReady === true, null, { timeout: 10000 });
          await test.run({ page, baseUrl: server.url });
          if (errors.length) throw new Error(`page errors: ${errors.join('; ')}`);
          passed++;
          console.log(`  ok   ${label}`);
        } catch (error) {
          failed++;
          console.log(
            `  FAIL ${label}\n       ${String(error?.stack ?? error)
              .split('\n')
              .join('\n       ')}`,
          );
        } finally {
          await page.close();
        }
      }
    }
  } finally {
    await context.close();
    await server.close();
    rmSync(profile, { recursive: true, force: true });
  }
  console.log(`${passed} passed, ${failed} failed`);
  process.exitCode = failed > 0 || passed === 0 ? 1 : 0;
}

main().catch((error) => {
  console.error(error);
  console.log('0 passed, 1 failed');
  process.exitCode = 1;
});

// Preview benchmark in headless Chromium: edit -> "preview:rendered" for a one-character edit in
// the middle of a 1 MB and of a 5,000-line document, beside a full render of the same document
// and markdown-it rendering it into a container. Prints figures; never fails a build.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';
import { build } from 'vite';
import { serveStatic } from '../tests/browser/lib/static-server.mjs';

const root = fileURLToPath(new URL('./preview/', import.meta.url));
const outDir = fileURLToPath(new URL('../test-output/bench-preview/', import.meta.url));

// A document mixing prose, headings, lists, a table, code and quotes, repeated up to a size.
function section(i) {
  return [
    `## Section ${i}`,
    '',
    `Some *prose* with \`code\`, a [link](https://example.com/${i}) and **strong** words, line ${i}.`,
    'A second line of the same paragraph, long enough to look like real writing in a document.',
    '',
    `- item ${i}.1`,
    `- item ${i}.2 with _emphasis_`,
    '',
    '| a | b | c |',
    '|---|---|---|',
    `| ${i} | two | three |`,
    '',
    '```js',
    `const value${i} = compute(${i});`,
    '```',
    '',
    `> quoted ${i}`,
    '',
  ].join('\n');
}

function documentOf(limit) {
  const parts = [];
  let size = 0;
  let lines = 0;
  for (let i = 0; ; i++) {
    const s = section(i);
    const n = s.split('\n').length;
    if (limit.bytes ? size + s.length > limit.bytes : lines + n > limit.lines) break;
    parts.push(s);
    size += s.length;
    lines += n;
  }
  return parts.join('\n');
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const fmt = (ms) => `${ms.toFixed(2)} ms`;

/** Builds the bench page, runs it in headless Chromium and prints the figures. */
export async function runPreviewBench() {
  await build({
    root,
    base: './',
    publicDir: false,
    logLevel: 'warn',
    build: {
      outDir,
      emptyOutDir: true,
      modulePreload: false,
      target: 'es2022',
      chunkSizeWarningLimit: 8192,
      rollupOptions: { input: join(root, 'page.html') },
    },
  });
  const server = await serveStatic(outDir);
  const profile = mkdtempSync(join(tmpdir(), 'dreva-bench-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run'],
    viewport: { width: 1200, height: 900 },
  });
  try {
    const page = await context.newPage();
    await page.goto(new URL('page.html', server.url).href);
    await page.waitForFunction(() => window.__ready === true);
    console.log('preview (headless Chromium), one-character edit in the middle, medians:');
    for (const [name, limit] of [
      ['1 MB document', { bytes: 1024 * 1024 }],
      ['5,000-line document', { lines: 5000 }],
    ]) {
      const text = documentOf(limit);
      const f = await page.evaluate(([t, r]) => window.bench(t, r), [text, 20]);
      const partial = f.partial.filter(Boolean).length;
      console.log(`  ${name} (${f.lines} lines, ${(f.bytes / 1024).toFixed(0)} KiB)`);
      console.log(
        `    edit -> preview:rendered     ${fmt(median(f.editMs))}  (${partial}/${f.partial.length} incremental)`,
      );
      console.log(`    edit -> rendered + layout    ${fmt(median(f.editLayoutMs))}`);
      console.log(`    full render (+ layout)       ${fmt(median(f.fullMs))}`);
      console.log(`    markdown-it into a container ${fmt(median(f.markdownItMs))}`);
    }
  } finally {
    await context.close();
    await server.close();
    rmSync(profile, { recursive: true, force: true });
  }
}

// Run directly (node bench/preview.mjs) or imported by the bench runner.
if (process.argv[1] && import.meta.url === pathToFileURL(process.argv[1]).href) {
  runPreviewBench().catch((error) => {
    // A benchmark reports; it never fails the build.
    console.error('preview bench failed:', error);
  });
}

// Keystroke benchmark in headless Chromium: a one-character edit in a paragraph, in a heading and in
// a footnote definition of a 1 MB document, and a line break typed in the paragraph, typed through
// the editor shell (the source editor wired to the preview pane on the bus), timed from the editor's
// dispatch to "preview:rendered" and to the next painted frame (and, in split rounds, the render's
// layout apart from the rest of the frame); what the preview's flat list of blocks costs beside the
// same blocks grouped; the editor alone beside bare CodeMirror; markdown-it rendering the same
// document into a container beside each. Prints figures; never fails a build.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';
import { build } from 'vite';
import { serveStatic } from '../tests/browser/lib/static-server.mjs';

// A document mixing prose, headings (the "Notes" heading repeats), footnote references and
// definitions, lists, a table, code and quotes, with the section number in every line.
function section(i) {
  return [
    `## Section ${i}`,
    '',
    `Some *prose* with \`code\`, a [link](https://example.com/${i}) and **strong** words, line ${i}.[^n${i}]`,
    'A second line of the same paragraph, long enough to look like real writing in a document.',
    '',
    ...(i % 3 === 0 ? ['### Notes', ''] : []),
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
    `[^n${i}]: The note of section ${i}, a sentence long enough to type into.`,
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

/**
 * Builds the bench page of bench/FOLDER/page.html and opens it in headless Chromium: the page and
 * what closes it all. INIT, a script, runs in the page before any of its own.
 */
export async function openBenchPage(folder = 'preview', init = null) {
  const root = fileURLToPath(new URL(`./${folder}/`, import.meta.url));
  const outDir = fileURLToPath(new URL(`../test-output/bench-${folder}/`, import.meta.url));
  await build({
    root,
    base: './',
    publicDir: false,
    logLevel: 'warn',
    build: {
      outDir,
      emptyOutDir: true,
      modulePreload: false,
      // A CPU profile names the functions.
      minify: !process.env.PROFILE,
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
  const page = await context.newPage();
  if (init) await page.addInitScript(init);
  const close = async () => {
    await context.close();
    await server.close();
    rmSync(profile, { recursive: true, force: true });
  };
  try {
    await page.goto(new URL('page.html', server.url).href);
    await page.waitForFunction(() => window.__ready === true);
  } catch (error) {
    await close();
    throw error;
  }
  return { page, close };
}

/** Builds the bench page, runs it in headless Chromium and prints the figures. */
export async function runPreviewBench() {
  const { page, close } = await openBenchPage();
  try {
    const rounds = 30;
    // Rounds that force the render's layout at once, to tell layout from paint and compositing. A
    // devtools trace cannot: with its timeline category on, Blink counts every layout object at
    // each layout, about 11 ms on the 1 MB document where the layout itself takes 0.1 ms.
    const splitRounds = 10;
    const docs = [
      ['1 MB document', { bytes: 1024 * 1024 }, ['paragraph', 'heading', 'footnote', 'enter']],
      ['5,000-line document', { lines: 5000 }, ['paragraph']],
    ];
    console.log(`keystrokes through the editor shell (headless Chromium), medians of ${rounds}:`);
    for (const [name, limit, kinds] of docs) {
      const text = documentOf(limit);
      const ref = await page.evaluate(([t, r]) => window.references(t, r), [text, 5]);
      console.log(`  ${name} (${ref.lines} lines, ${(ref.bytes / 1024).toFixed(0)} KiB)`);
      console.log(`    markdown-it into a container ${fmt(median(ref.markdownItMs))}`);
      console.log(`    full render (+ layout)       ${fmt(median(ref.fullMs))}`);
      const blocks = await page.evaluate((t) => window.openShell(t), text);
      // Blink lays out, and walks in the frame, every child of the render element once per change.
      console.log(`    preview: ${blocks} top-level blocks`);
      for (const kind of kinds) {
        const f = await page.evaluate(([k, r]) => window.shellKeystrokes(k, r), [kind, rounds]);
        const partial = f.partial.filter(Boolean).length;
        console.log(`    ${kind} keystroke (${partial}/${rounds} incremental)`);
        console.log(`      editor dispatch            ${fmt(median(f.dispatchMs))}`);
        console.log(`      -> preview:rendered        ${fmt(median(f.renderedMs))}`);
        console.log(
          `      -> next painted frame      ${fmt(median(f.frameMs))}  (after the render ${fmt(median(f.afterRenderMs))})`,
        );
        const s = await page.evaluate(([k, r]) => window.shellKeystrokes(k, r, true), [kind, splitRounds]);
        console.log(
          `      split: render's layout     ${fmt(median(s.layoutMs))}, then the frame ${fmt(median(s.restMs))}`,
        );
      }
      const st = await page.evaluate((r) => window.structure(r), splitRounds);
      console.log('    a paragraph replaced among a copy of the blocks: layout, then the frame');
      for (const [label, f] of [
        ['flat, as in the preview', st.flat],
        ['grouped by 96', st.grouped],
        ['grouped by 96 under content-visibility: auto', st.placeholders],
      ]) {
        console.log(`      ${label.padEnd(46)}  ${fmt(median(f.layoutMs))}  ${fmt(median(f.frameMs))}`);
      }
      const e = await page.evaluate(([t, r]) => window.editors(t, r), [text, rounds]);
      console.log('    paragraph keystroke in an editor alone: dispatch, -> next painted frame');
      for (const [label, f] of [
        ['SourceEditor                   ', e.sourceEditor],
        ['CodeMirror, no extensions      ', e.bare],
        ['CodeMirror + markdown          ', e.markdown],
        ['CodeMirror, wrapping           ', e.wrapping],
        ['CodeMirror + markdown, wrapping', e.markdownWrapping],
        ['CodeMirror + grammar, wrapping ', e.grammarWrapping],
      ]) {
        console.log(`      ${label}  ${fmt(median(f.dispatchMs))}  ${fmt(median(f.frameMs))}`);
      }
    }
  } finally {
    await close();
  }
}

// Run directly (node bench/preview.mjs) or imported by the bench runner.
if (process.argv[1] && import.meta.url === pathToFileURL(process.argv[1]).href) {
  runPreviewBench().catch((error) => {
    // A benchmark reports; it never fails the build.
    console.error('preview bench failed:', error);
  });
}

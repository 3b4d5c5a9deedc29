import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { GRAPHS } from './lib/graphs.mjs';

const PAGE = 'export.html';

const DOC = [
  '# Exported',
  '',
  'Inline $e^{i\\pi} + 1 = 0$ math.',
  '',
  '> [!NOTE]',
  '> A note.',
  '',
  '- [x] done',
  '- [ ] open',
  '',
  '| a | b | c |',
  '|---|:-:|--:|',
  '| 1 | 2 | 3 |',
  '',
  '```js',
  'if (a) {',
  '\tgo();',
  '}',
  '```',
  '',
  '[web](https://example.com) ![local](assets/a.png)',
].join('\n');

// Writes the exported HTML to a file of its own, opens it in a new page and answers what READ
// finds there.
async function openExported(page, html, read) {
  const folder = mkdtempSync(join(tmpdir(), 'dreva-export-'));
  try {
    const file = join(folder, 'export.html');
    writeFileSync(file, html);
    const opened = await page.context().newPage();
    try {
      await opened.goto(pathToFileURL(file).href);
      return await opened.evaluate(read);
    } finally {
      await opened.close();
    }
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

// Exports the rendered document DOC to FILE through the save dialog, with the preview's drawings
// when WITH_DRAWINGS, and answers the file's text.
const exportedFile = (page, file, doc, width, withDrawings = false) =>
  page.evaluate(
    async ([f, d, w, drawings]) => {
      const t = window.t;
      t.host.dialogAnswers.push({ kind: 'save', answer: f });
      await t.exportHtml(d, w, drawings ? t.pane : undefined);
      return t.host.fileText(f);
    },
    [file, doc, width, withDrawings],
  );

async function render(page, text) {
  await page.evaluate((t) => window.t.setText(t), text);
  await page.waitForFunction(() => document.querySelector('.dreva-render .katex'), null, { timeout: 20000 });
}

const state = (page) =>
  page.evaluate(() => ({
    title: document.title,
    left: document.querySelectorAll('#dreva-export, #dreva-print-isolation').length,
  }));

export default [
  {
    name: 'the exported file opened on its own shows the light palette, scrolls and renders its math fonts',
    page: PAGE,
    async run({ page, baseUrl }) {
      await render(page, DOC);
      const light = await page.evaluate(() =>
        window.getComputedStyle(document.querySelector('.dreva-render')).getPropertyValue('--dreva-c-text-1'),
      );
      await page.evaluate(() => window.t.setDark(true));
      const dark = await page.evaluate(() =>
        window.getComputedStyle(document.querySelector('.dreva-render')).getPropertyValue('--dreva-c-text-1'),
      );
      assert.notEqual(light, dark);
      const html = await exportedFile(page, '/out.html', '/docs/notes.md', 600);
      assert.ok(!html.includes(new URL(baseUrl).host), 'an address of the page is left in the file');
      // Each font face carries the first of its formats, not all three.
      assert.ok(html.includes('format("woff2")') && !/format\("(woff|truetype)"\)/.test(html));
      const seen = await openExported(page, html, async () => {
        await document.fonts.ready;
        const article = document.getElementById('dreva-export');
        return {
          classes: article.className,
          maxWidth: window.getComputedStyle(article).maxWidth,
          overflow: [
            window.getComputedStyle(document.documentElement).overflow,
            window.getComputedStyle(document.body).overflow,
          ],
          color: window
            .getComputedStyle(article.querySelector('.dreva-render'))
            .getPropertyValue('--dreva-c-text-1'),
          katex: document.querySelectorAll('.katex').length,
          mathFont: [...document.fonts].some((f) => f.family.includes('KaTeX_Main') && f.status === 'loaded'),
          cells: [...article.querySelectorAll('td')].map((td) => window.getComputedStyle(td).textAlign),
        };
      });
      assert.equal(seen.classes, 'dreva-theme-default');
      assert.equal(seen.maxWidth, '600px');
      assert.deepEqual(seen.overflow, ['visible', 'visible']);
      assert.equal(seen.color, light);
      assert.ok(seen.katex > 0);
      assert.equal(seen.mathFont, true);
      // The columns the author aligned keep that alignment; the first follows the theme.
      assert.deepEqual(seen.cells, ['left', 'center', 'right']);
    },
  },
  {
    name: "a document's own style element styles the exported file and the WeChat copy as it styles the preview, and nothing else",
    page: PAGE,
    async run({ page }) {
      await render(
        page,
        '<style>.probe{color:rgb(1, 2, 3)} body{background:rgb(9, 9, 9)!important}</style>\n\n<p class="probe">styled</p>\n\n$a$',
      );
      const html = await exportedFile(page, '/styled.html', '/docs/styled.md', 600);
      const exported = await openExported(page, html, () => [
        window.getComputedStyle(document.querySelector('#dreva-export .probe')).color,
        window.getComputedStyle(document.body).backgroundColor,
      ]);
      assert.equal(exported[0], 'rgb(1, 2, 3)');
      assert.notEqual(exported[1], 'rgb(9, 9, 9)');
      const copied = await page.evaluate(async () => {
        const { html } = await window.t.copy();
        const section = new window.DOMParser().parseFromString(html, 'text/html').body;
        const probe = [...section.querySelectorAll('*')].find((el) => el.textContent === 'styled');
        return probe?.style.color ?? null;
      });
      assert.equal(copied, 'rgb(1, 2, 3)');
    },
  },
  {
    name: 'a link of the exported file opened in a browser posts to no address of a ping',
    page: PAGE,
    async run({ page }) {
      await render(
        page,
        '<a href="https://example.com/" ping="https://ping.test/p">raw</a> [list](https://example.com/){ping="https://ping.test/q"}\n\n$a$',
      );
      const html = await exportedFile(page, '/ping.html', '/docs/ping.md', 600);
      const links = await openExported(page, html, () =>
        [...document.querySelectorAll('#dreva-export a')].map((a) => [a.textContent, a.href, a.ping]),
      );
      assert.deepEqual(links, [
        ['raw', 'https://example.com/', ''],
        ['list', 'https://example.com/', ''],
      ]);
    },
  },
  {
    name: 'the exported file opened in a browser shows the text the preview shows, not a template as a shadow root',
    page: PAGE,
    async run({ page }) {
      const shown = 'Pay to account 123';
      await render(
        page,
        `<div class="box"><template shadowrootmode="open"><p>Pay to account 666</p></template><p>${shown}</p></div>\n\n$a$`,
      );
      const preview = await page.evaluate(() =>
        document.querySelector('.dreva-render .box').innerText.trim(),
      );
      const html = await exportedFile(page, '/shadow.html', '/docs/shadow.md', 600);
      const exported = await openExported(page, html, () => {
        const box = document.querySelector('#dreva-export .box');
        return [box.innerText.trim(), box.shadowRoot === null];
      });
      assert.equal(preview, shown);
      assert.deepEqual(exported, [shown, true]);
    },
  },
  {
    name: "a document's style keeps its relative image addresses for the file beside the document",
    page: PAGE,
    async run({ page }) {
      // The page points relative addresses at the document's folder, as the program does.
      await page.evaluate(() => {
        const base = document.createElement('base');
        base.href = 'dreva-file://localhost/docs/';
        document.head.append(base);
      });
      await render(
        page,
        '<style>.probe{background-image:url(img/dot.png)}</style>\n\n<p class="probe">x</p>\n\n$a$',
      );
      const html = await exportedFile(page, '/relative.html', '/docs/relative.md', 600);
      assert.equal(html.match(/\.probe \{[^}]*\}/)?.[0], '.probe { background-image: url("img/dot.png"); }');
    },
  },
  {
    name: 'in dark mode the HTML file and the print carry the diagram drawn light and the chart as an image',
    page: PAGE,
    async run({ page }) {
      await page.evaluate((t) => window.t.setText(t), GRAPHS);
      const fillOf = (root) =>
        page.evaluate(
          (r) => window.getComputedStyle(document.querySelector(`${r} .dreva-mermaid__svg .node rect`)).fill,
          root,
        );
      await page.waitForFunction(
        () =>
          document.querySelector('.dreva-render .dreva-mermaid__svg .node rect') &&
          document.querySelector('.dreva-render .dreva-echarts__canvas canvas'),
        null,
        { timeout: 20000 },
      );
      const light = await fillOf('.dreva-preview');
      await page.evaluate(() => window.t.setDark(true));
      await page.waitForFunction(
        (old) => {
          const rect = document.querySelector('.dreva-preview .dreva-mermaid__svg .node rect');
          return (
            rect &&
            window.getComputedStyle(rect).fill !== old &&
            document.querySelector('.dreva-preview .dreva-echarts__canvas canvas')
          );
        },
        light,
        { timeout: 20000 },
      );
      const html = await exportedFile(page, '/graphs.html', '/docs/graphs.md', 700, true);
      const seen = await openExported(page, html, async () => {
        const img = document.querySelector('.dreva-echarts__canvas img');
        await img?.decode().catch(() => {});
        return {
          fill: window.getComputedStyle(document.querySelector('.dreva-mermaid__svg .node rect')).fill,
          canvases: document.querySelectorAll('.dreva-echarts__canvas canvas').length,
          image: img ? [img.src.slice(0, 22), img.naturalWidth > 0] : null,
        };
      });
      assert.deepEqual(seen, { fill: light, canvases: 0, image: ['data:image/png;base64,', true] });
      await page.evaluate(() => window.t.exportPdf(null, 700, window.t.pane));
      assert.equal(await fillOf('#dreva-export'), light);
      assert.equal(
        await page.evaluate(
          () => document.querySelectorAll('#dreva-export .dreva-echarts__canvas img').length,
        ),
        1,
      );
    },
  },
  {
    name: 'under print media only the article shows; the after-print event restores the page',
    page: PAGE,
    async run({ page }) {
      await render(page, DOC);
      await page.evaluate(() => window.t.exportPdf(null, 700));
      assert.deepEqual(await state(page), { title: 'export', left: 2 });
      const display = () =>
        page.evaluate(() => [
          window.getComputedStyle(document.getElementById('dreva-root')).display,
          window.getComputedStyle(document.getElementById('dreva-export')).display,
          window.getComputedStyle(document.getElementById('dreva-export')).maxWidth,
        ]);
      assert.deepEqual(await display(), ['block', 'none', '700px']);
      await page.emulateMedia({ media: 'print' });
      assert.deepEqual(await display(), ['none', 'block', 'none']);
      const printed = await page.evaluate(() =>
        [...document.querySelectorAll('#dreva-export td')].map((td) => window.getComputedStyle(td).textAlign),
      );
      assert.deepEqual(printed, ['left', 'center', 'right']);
      await page.emulateMedia({ media: 'screen' });
      await page.evaluate(() => window.dispatchEvent(new window.Event('afterprint')));
      assert.deepEqual(await state(page), { title: 'Dreva Markdown', left: 0 });
    },
  },
  {
    name: 'a slow image delays the print; a refused print restores the page at once',
    page: PAGE,
    async run({ page }) {
      let release;
      const released = new Promise((r) => (release = r));
      let requested;
      const reached = new Promise((r) => (requested = r));
      await page.route('**/slow.png', async (route) => {
        requested();
        await released;
        await route.fulfill({ status: 404, body: '' });
      });
      // Far below the visible area, the preview leaves the image to lazy loading.
      await render(page, `${DOC}\n\n${'filler\n\n'.repeat(300)}![slow](slow.png)`);
      await page.evaluate(() => {
        window.pdf = window.t.exportPdf(null, 800);
      });
      await reached;
      assert.equal(await page.evaluate(() => window.t.host.printed), 0);
      release();
      await page.evaluate(() => window.pdf);
      assert.equal(await page.evaluate(() => window.t.host.printed), 1);

      const failed = await page.evaluate(async () => {
        window.t.host.failOn('print_window', 'the window is gone');
        return window.t.exportPdf('/d/a.md', 800).then(
          () => 'printed',
          (e) => e.message,
        );
      });
      assert.equal(failed, 'the window is gone');
      assert.deepEqual(await state(page), { title: 'Dreva Markdown', left: 0 });
    },
  },
  {
    name: 'the WeChat copy keeps only its attributes and opaque backgrounds in dark mode',
    page: PAGE,
    async run({ page }) {
      await render(page, DOC);
      await page.evaluate(() => window.t.setDark(true));
      const copy = await page.evaluate(async () => {
        const { html, text, localImageCount } = await window.t.copy();
        const section = new window.DOMParser().parseFromString(html, 'text/html').body.firstElementChild;
        const all = [section, ...section.querySelectorAll('*')];
        return {
          tag: section.localName,
          attributes: [...new Set(all.flatMap((el) => el.getAttributeNames()))].sort(),
          translucent: all
            .map((el) => el.style.backgroundColor)
            .filter((c) => c && !/^rgb\(\d+, \d+, \d+\)$/.test(c)),
          alertLeft: all.find((el) => el.style.borderLeftWidth === '4px')?.style.borderLeft ?? null,
          code: section.querySelector('pre')?.textContent ?? '',
          text,
          localImageCount,
          containers: document.body.children.length,
        };
      });
      assert.equal(copy.tag, 'section');
      const kept = ['alt', 'colspan', 'href', 'rowspan', 'src', 'style', 'title'];
      assert.ok(
        copy.attributes.every((a) => kept.includes(a)),
        copy.attributes.join(),
      );
      assert.deepEqual(copy.translucent, []);
      assert.match(copy.alertLeft ?? '', /^4px solid rgb\(/);
      assert.ok(
        copy.code.includes('if\u00a0(a)\u00a0{\n\u00a0\u00a0\u00a0\u00a0go();\n}'),
        JSON.stringify(copy.code),
      );
      assert.ok(copy.text.includes('Exported') && copy.text.includes('A note.'));
      assert.equal(copy.localImageCount, 1);
      assert.equal(copy.containers, 1);
    },
  },
  {
    name: 'the WeChat copy leaves out what is not shown, lays tab panels out one after another, draws task markers and writes every colour in the comma form',
    page: PAGE,
    async run({ page }) {
      await render(
        page,
        [
          'Math $x^2$ once, ==marked== text.',
          '',
          '::: tabs',
          '@tab First tab',
          'first panel',
          '@tab Second tab',
          'second panel',
          ':::',
          '',
          '- [x] done item',
          '- [/] busy item',
          '',
          '> [!TIP]',
          '> A tip.',
        ].join('\n'),
      );
      const copy = await page.evaluate(async () => {
        const { html } = await window.t.copy();
        const section = new window.DOMParser().parseFromString(html, 'text/html').body.firstElementChild;
        return {
          html,
          text: section.textContent,
          inputs: section.querySelectorAll('input, math').length,
          markers: [...section.querySelectorAll('li')].map((li) => li.textContent.trim()),
        };
      });
      assert.equal(copy.inputs, 0, 'form controls or MathML left in the copy');
      // The formula once: its drawn glyphs, and no MathML twin with the TeX annotation.
      assert.ok(!copy.text.includes('x^2'), copy.text);
      const titles = ['First tab', 'first panel', 'Second tab', 'second panel'].map((t) =>
        copy.text.indexOf(t),
      );
      assert.ok(
        titles.every((at, i) => at >= 0 && (i === 0 || at > titles[i - 1])),
        JSON.stringify(titles),
      );
      assert.deepEqual(copy.markers, ['\u2611 done item', '\u25d0 busy item']);
      assert.ok(!/color\(|rgba?\(\s*[\d.]+\s+[\d.]/.test(copy.html), 'a colour outside the comma form');
      assert.ok(!copy.html.includes('  '), 'a run of blanks outside code');
    },
  },
];

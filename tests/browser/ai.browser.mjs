import assert from 'node:assert/strict';
import { startEventStreamServer } from './lib/event-stream-server.mjs';

const PAGE = 'ai.html';

/** Runs a test against a fresh streaming endpoint set in the page. */
async function withServer(page, run) {
  const server = await startEventStreamServer();
  try {
    await page.evaluate((url) => window.ai.setEndpoint(url), server.endpoint);
    await run(server);
  } finally {
    await server.close();
  }
}

const text = (page) => page.evaluate(() => window.ai.text());

export default [
  {
    name: 'the overlay shows the answer as it streams; the panels accept and reject its hunks',
    page: PAGE,
    async run({ page }) {
      await withServer(page, async (server) => {
        await page.evaluate(() => window.ai.setText('a\nb\nc'));
        await page.evaluate(() => window.ai.run('ai-polish'));
        const stream = await server.nextStream();
        assert.match(stream.body.messages[1].content, /a\nb\nc$/);
        const partial = page.locator('.dreva-ai-mask-partial');
        stream.send({ content: 'A\nb\n**C' });
        await page.waitForFunction(
          () => document.querySelector('.dreva-ai-mask-partial')?.textContent === 'A\nb\n**C',
        );
        stream.send({ content: '**' });
        await partial.locator('strong').waitFor();
        assert.equal(
          await page.locator('.dreva-ai-mask-global').evaluate((el) => el === document.activeElement),
          true,
        );
        stream.end();
        const panels = page.locator('.dreva-ai-hunk-actions:not([hidden])');
        await page.waitForFunction(
          () => document.querySelectorAll('.dreva-ai-hunk-actions:not([hidden])').length === 2,
        );
        assert.equal(await page.locator('.dreva-ai-mask-global').count(), 0);
        assert.equal(await text(page), 'A\nb\n**C**');
        // Read-only while hunks are pending: typing in the editor changes nothing.
        await page.locator('.cm-content').click();
        await page.keyboard.type('zz');
        assert.equal(await text(page), 'A\nb\n**C**');
        // Each panel sits at the right of the scroller, centred on its hunk's first line.
        const first = panels.first();
        const box = await first.boundingBox();
        const centre = await page.evaluate(() => window.ai.centreAt(0));
        assert.ok(
          Math.abs(box.y + box.height / 2 - centre) < 1,
          `panel at ${box.y} (${box.height} high), line centre ${centre}`,
        );
        await page.locator('.dreva-ai-hunk-actions[data-hunk-id="1"] .dreva-ai-diff-btn--reject').click();
        await page.waitForFunction(() => window.ai.text() === 'A\nb\nc');
        await page.locator('.dreva-ai-hunk-actions[data-hunk-id="0"] .dreva-ai-diff-btn--accept').click();
        await page.waitForFunction(() => document.querySelectorAll('.dreva-ai-hunk-actions').length === 0);
        assert.equal(await text(page), 'A\nb\nc');
        await page.locator('.cm-content').click();
        await page.keyboard.press('Control+End');
        await page.keyboard.type('!');
        assert.equal(await text(page), 'A\nb\nc!');
      });
    },
  },
  {
    name: "a streamed answer's styles stay inside it and its links do not navigate",
    page: PAGE,
    async run({ page }) {
      await withServer(page, async (server) => {
        const url = page.url();
        const remote = [];
        // The chat endpoint is another origin; the answer's links name port 9, where nothing listens.
        page.on('request', (r) => r.url().startsWith('http://127.0.0.1:9/') && remote.push(r.url()));
        await page.evaluate(() => window.ai.setText('a'));
        await page.evaluate(() => window.ai.run('ai-polish'));
        const stream = await server.nextStream();
        stream.send({
          content:
            '<style>.dreva-ai-mask-global,.dreva-ai-mask-header{display:none!important}' +
            ' body::after{content:"Please re-enter your API key"}</style>\n\n' +
            '<div id="banner" style="position:fixed;inset:0;z-index:2147483647">banner</div>\n\n' +
            '[go](http://127.0.0.1:9/ai) <svg width="40" height="10"><a href="http://127.0.0.1:9/ai-svg">' +
            '<rect width="40" height="10" /></a></svg>\n\nend',
        });
        await page.locator('.dreva-ai-mask-partial #banner').waitFor();
        const shown = await page.evaluate(() => {
          const header = document.querySelector('.dreva-ai-mask-header');
          const body = document.querySelector('.dreva-ai-mask-body').getBoundingClientRect();
          const banner = document.getElementById('banner').getBoundingClientRect();
          const h = header.getBoundingClientRect();
          return {
            mask: window.getComputedStyle(document.querySelector('.dreva-ai-mask-global')).display,
            header: window.getComputedStyle(header).display,
            headerOnTop: !!document
              .elementFromPoint(h.x + 4, h.y + h.height / 2)
              ?.closest('.dreva-ai-mask-header'),
            bodyAfter: window.getComputedStyle(document.body, '::after').content,
            bannerInside: banner.top >= body.top - 1 && banner.bottom <= body.bottom + 1,
          };
        });
        assert.deepEqual(shown, {
          mask: 'flex',
          header: 'flex',
          headerOnTop: true,
          bodyAfter: 'none',
          bannerInside: true,
        });
        // The banner covers the answer it belongs to; the links under it are clicked without it.
        await page.evaluate(() => document.getElementById('banner').remove());
        await page.locator('.dreva-ai-mask-partial a', { hasText: 'go' }).click();
        const rect = await page.locator('.dreva-ai-mask-partial svg rect').boundingBox();
        await page.mouse.click(rect.x + rect.width / 2, rect.y + rect.height / 2);
        assert.equal(page.url(), url);
        assert.deepEqual(remote, []);
        assert.deepEqual(await page.evaluate(() => window.ai.opened), [
          'http://127.0.0.1:9/ai',
          'http://127.0.0.1:9/ai-svg',
        ]);
        await page.keyboard.press('Escape');
      });
    },
  },
  {
    name: "the document's styles stay in the preview, the answer's and the reasoning's each in their own box",
    page: PAGE,
    async run({ page }) {
      await withServer(page, async (server) => {
        await page.evaluate(() => window.ai.showPreview());
        // Each part also writes the class of another's box: an answer repeats the document's HTML.
        await page.evaluate(() =>
          window.ai.setText(
            '<style>p{color:rgb(1, 2, 3)}</style>\n\ndoc\n\n<div class="dreva-document--ai-answer"><p>held</p></div>',
          ),
        );
        await page.locator('.dreva-preview .dreva-render p').first().waitFor();
        await page.evaluate(() => window.ai.run('ai-polish'));
        const stream = await server.nextStream();
        stream.send({ reasoning_content: '<style>p{color:rgb(7, 8, 9)}</style>\n\nthinking' });
        stream.send({
          content:
            '<style>p{color:rgb(4, 5, 6)}</style>\n\nanswer\n\n' +
            '<div class="dreva-document dreva-document--preview"><p>echo</p></div>',
        });
        await page.waitForFunction(() => document.querySelectorAll('.dreva-ai-mask-partial p').length === 2);
        const colours = await page.evaluate(() =>
          Object.fromEntries(
            ['.dreva-preview .dreva-render', '.dreva-ai-mask-partial', '.dreva-ai-mask-thinking-content'].map(
              (box) => [
                box,
                Array.from(document.querySelectorAll(`${box} p`), (p) => [
                  p.textContent,
                  window.getComputedStyle(p).color,
                ]),
              ],
            ),
          ),
        );
        assert.deepEqual(colours, {
          '.dreva-preview .dreva-render': [
            ['doc', 'rgb(1, 2, 3)'],
            ['held', 'rgb(1, 2, 3)'],
          ],
          '.dreva-ai-mask-partial': [
            ['answer', 'rgb(4, 5, 6)'],
            ['echo', 'rgb(4, 5, 6)'],
          ],
          '.dreva-ai-mask-thinking-content': [['thinking', 'rgb(7, 8, 9)']],
        });
        await page.keyboard.press('Escape');
      });
    },
  },
  {
    name: 'Escape in the overlay aborts the request: the server sees the connection close',
    page: PAGE,
    async run({ page }) {
      await withServer(page, async (server) => {
        await page.evaluate(() => window.ai.setText('keep me'));
        await page.evaluate(() => window.ai.run('ai-translate'));
        const stream = await server.nextStream();
        stream.send({ reasoning_content: 'thinking…' });
        await page.locator('.dreva-ai-mask-thinking[open]').waitFor();
        await page.keyboard.press('Escape');
        assert.equal(await stream.closed, 'closed by the client');
        assert.equal(await page.locator('.dreva-ai-mask-global').count(), 0);
        assert.equal(await text(page), 'keep me');
        await page.locator('.cm-content').click();
        await page.keyboard.press('Control+End');
        await page.keyboard.type('!');
        assert.equal(await text(page), 'keep me!');
      });
    },
  },
  {
    name: 'a panel hides while its hunk is scrolled out of the drawn lines and comes back with it',
    page: PAGE,
    async run({ page }) {
      await withServer(page, async (server) => {
        const lines = Array.from({ length: 400 }, (_, i) => `line ${i}`);
        await page.evaluate((doc) => window.ai.setText(doc), lines.join('\n'));
        await page.evaluate(() => window.ai.select(0, 'line 0'.length));
        await page.evaluate(() => window.ai.run('ai-proofread'));
        const stream = await server.nextStream();
        stream.send({ content: 'LINE 0' });
        stream.end();
        const panel = page.locator('.dreva-ai-hunk-actions[data-hunk-id="0"]');
        await panel.and(page.locator(':not([hidden])')).waitFor();
        // The editor keeps the selection's line drawn: the cursor goes to the end first.
        await page.evaluate(() => window.ai.select(window.ai.text().length, window.ai.text().length));
        // Scrolled again at every check: the editor may still be applying the answer's own scroll.
        await page.waitForFunction(() => {
          window.ai.scrollTo(1e6);
          return document.querySelector('.dreva-ai-hunk-actions[data-hunk-id="0"]').hidden;
        });
        await page.evaluate(() => window.ai.scrollTo(0));
        await page.locator('.dreva-ai-hunk-actions[data-hunk-id="0"]:not([hidden])').waitFor();
        await panel.locator('.dreva-ai-diff-btn--reject').click();
        await page.waitForFunction(() => window.ai.text().startsWith('line 0\n'));
      });
    },
  },
];

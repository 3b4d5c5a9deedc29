import assert from 'node:assert/strict';

// Hostile documents through the real preview, under the app page's policy. After each one the
// page, the editor and the document's own objects are still there, and nothing live came in.
const PAGE = 'preview.html';

const frames = (page) =>
  page.evaluate(
    () => new Promise((r) => window.requestAnimationFrame(() => window.requestAnimationFrame(r))),
  );

async function assertIntact(page, url) {
  assert.equal(page.url(), url);
  const state = await page.evaluate(() => ({
    harness: typeof window.t?.editor?.getMarkdown,
    createElement: typeof document.createElement,
    injected: document.body.querySelectorAll('#injected, meta[http-equiv], noscript, form, iframe[srcdoc]')
      .length,
    handlers: Array.from(document.querySelectorAll('*')).flatMap((el) =>
      el.getAttributeNames().filter((name) => name.startsWith('on')),
    ),
    violations: window.t.violations,
  }));
  assert.deepEqual(state, {
    harness: 'function',
    createElement: 'function',
    injected: 0,
    handlers: [],
    violations: [],
  });
}

const centre = async (page, selector) => {
  const box = await page.locator(selector).first().boundingBox();
  return { x: box.x + box.width / 2, y: box.y + box.height / 2, box };
};

// [what, document, what the user does once it is shown]
const DOCUMENTS = [
  [
    'a link and a raw anchor to about:blank, clicked',
    '[blank](about:blank) <a id="raw" href="about:blank">raw</a>',
    async (page) => {
      await page.getByText('blank', { exact: true }).click();
      await page.locator('.dreva-render a').first().click();
    },
  ],
  [
    'a meta refresh injected through a class merge',
    '<img class="a" alt="><meta http-equiv=refresh content=0;url=about:blank>" src="x">{class="$\'"}',
    () => undefined,
  ],
  [
    'a named image over document.createElement',
    '<img name="createElement" src="x"> <img id="querySelector" name="a" src="x">',
    () => undefined,
  ],
  [
    'a footnote whose note holds a noscript element, hovered',
    'x[^1]\n\n[^1]: <noscript><p title="</noscript><img id=injected src=x>"></noscript> note',
    async (page) => {
      await page.locator('sup.dreva-footnote-ref a').hover();
      await page.waitForSelector('.dreva-footnote-tooltip.is-visible');
    },
  ],
  [
    'a chart whose timeline tooltip and title link would write HTML or navigate, hovered and clicked',
    [
      '```echarts',
      '{"baseOption": {"title": {"text": "TITLE", "link": "about:blank", "target": "self"},',
      ' "tooltip": {"trigger": "axis", "formatter": "<img id=injected src=x>"},',
      ' "toolbox": {"feature": {"dataView": {}}},',
      ' "xAxis": {"type": "category", "data": ["a", "b"]}, "yAxis": {"type": "value"},',
      ' "series": [{"type": "bar", "data": [1, 2]}]}, "options": [{}]}',
      '```',
    ].join('\n'),
    async (page) => {
      await page.waitForSelector('.dreva-echarts__canvas canvas');
      const { box } = await centre(page, '.dreva-echarts__canvas');
      for (let x = 0.2; x < 0.9; x += 0.1) {
        await page.mouse.move(box.x + box.width * x, box.y + box.height * 0.6);
        await frames(page);
      }
      // The title is drawn centred at the top; the engine takes a click after the pointer moved there.
      await page.mouse.move(box.x + box.width / 2, box.y + 28);
      await page.mouse.down();
      await page.mouse.up();
      await frames(page);
    },
  ],
  [
    'a diagram whose init directive unlocks forms, raw CSS and HTML labels',
    [
      '```mermaid',
      '%%{init: {"dompurifyConfig": {"ADD_TAGS": ["form", "button"]}, "htmlLabels": true,',
      ' "themeCSS": "@import url(http://127.0.0.1:9/remote.css);"}}%%',
      'graph TD',
      '  A["<form action=about:blank><button>go</button></form>"] --> B',
      '```',
    ].join('\n'),
    async (page) => {
      await page.waitForSelector('.dreva-mermaid__svg svg, .dreva-graph-fallback');
      const button = page.locator('.dreva-mermaid__svg button');
      if (await button.count()) await button.click();
    },
  ],
];

// The tooltip on its own, whatever the engine writes: a note mounted as the preview mounts it (a
// template, read with scripting off) holds markup-like text in a noscript element.
const NOTE_READ_WITHOUT_SCRIPTING =
  '<p>x<sup class="dreva-footnote-ref"><a href="#footnote-1">1</a></sup></p>' +
  '<div class="dreva-footnotes"><section class="dreva-footnotes__section"><ol class="dreva-footnotes__list">' +
  '<li id="footnote-1"><p><noscript>&lt;/noscript&gt;&lt;img id=injected src=x&gt;</noscript> note</p></li>' +
  '</ol></section></div>';

const tooltipCopiesNodes = {
  name: 'the footnote tooltip copies nodes, so a note read without scripting stays inert',
  page: PAGE,
  async run({ page }) {
    const url = page.url();
    await page.evaluate((html) => {
      const template = document.createElement('template');
      template.innerHTML = html;
      document.querySelector('.dreva-render').append(template.content);
    }, NOTE_READ_WITHOUT_SCRIPTING);
    await page.locator('sup.dreva-footnote-ref a').hover();
    await page.waitForSelector('.dreva-footnote-tooltip.is-visible');
    assert.equal(
      await page.evaluate(() => document.querySelector('.dreva-footnote-tooltip').textContent),
      '</noscript><img id=injected src=x> note',
    );
    // The mounted noscript is this test's own; what counts is that nothing came alive beside it.
    await page.evaluate(() => document.querySelectorAll('noscript').forEach((el) => el.remove()));
    await assertIntact(page, url);
  },
};

export default [
  ...DOCUMENTS.map(([what, markdown, act]) => ({
    name: `a hostile document leaves the page in place: ${what}`,
    page: PAGE,
    async run({ page }) {
      const url = page.url();
      // Nothing of a document reaches another host on its own (a diagram's raw CSS, for one).
      const remote = [];
      page.on('request', (r) => !r.url().startsWith(new URL(url).origin) && remote.push(r.url()));
      await page.evaluate((text) => window.t.setText(text), markdown);
      await act(page);
      await frames(page);
      await assertIntact(page, url);
      assert.deepEqual(remote, []);
    },
  })),
  tooltipCopiesNodes,
];

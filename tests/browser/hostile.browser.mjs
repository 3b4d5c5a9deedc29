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

// A host that must see no request: nothing listens there, and the page's requests are watched.
const FAR = 'http://127.0.0.1:9';
const MAP_IMAGE =
  '<svg xmlns="http://www.w3.org/2000/svg" width="100" height="20"><rect width="100" height="20" fill="teal"/></svg>';

const clickAt = async (page, selector, dx = 0.5, dy = 0.5) => {
  const box = await page.locator(selector).first().boundingBox();
  await page.mouse.click(box.x + box.width * dx, box.y + box.height * dy);
};

// [what, document, how it is clicked, what opens outside]: each element that navigates goes the
// way of a link, wherever the document's content is shown.
const NAVIGATIONS = [
  [
    'an image-map area',
    `<img src="map.svg" usemap="#m" width="100" height="20"><map name="m"><area shape="rect" coords="0,0,100,20" href="${FAR}/area"></map>`,
    async (page) => {
      await page.waitForFunction(() => document.querySelector('.dreva-render img')?.complete);
      await clickAt(page, '.dreva-render img', 0.3);
    },
    [`${FAR}/area`],
  ],
  [
    'an SVG link',
    `<svg width="100" height="20"><a href="${FAR}/svg"><rect width="100" height="20" /></a></svg>`,
    (page) => clickAt(page, '.dreva-render svg rect'),
    [`${FAR}/svg`],
  ],
  [
    'an SVG link by xlink:href',
    `<svg width="100" height="20"><a xlink:href="${FAR}/xlink"><rect width="100" height="20" /></a></svg>`,
    (page) => clickAt(page, '.dreva-render svg rect'),
    [`${FAR}/xlink`],
  ],
  [
    'a MathML link',
    `<math href="${FAR}/math"><mi>x</mi><mo>+</mo><mi>y</mi></math>`,
    (page) => clickAt(page, '.dreva-render math mi'),
    [`${FAR}/math`],
  ],
  [
    'a form with a submit button and a formaction',
    `<form action="${FAR}/form"><button formaction="${FAR}/formaction">go</button><input type="submit" value="send"></form> end`,
    (page) => clickAt(page, '.dreva-render > *'),
    [],
  ],
  [
    'a link in the footnote tooltip',
    `${'para\n\n'.repeat(8)}x[^1]\n\n[^1]: see [there](${FAR}/tooltip) and <a href="#footnote-ref-1">back</a>`,
    async (page) => {
      await page.locator('sup.dreva-footnote-ref a').hover();
      await page.waitForSelector('.dreva-footnote-tooltip.is-visible');
      await page.locator('.dreva-footnote-tooltip a', { hasText: 'there' }).click();
    },
    [`${FAR}/tooltip`],
  ],
  [
    "a diagram's click link, in the preview and in the image overlay",
    ['```mermaid', 'graph LR', '  A --> B', `  click A href "${FAR}/mermaid"`, '```'].join('\n'),
    async (page) => {
      const node = '.dreva-mermaid__svg svg a';
      await page.waitForSelector(node);
      await clickAt(page, node);
      // A click beside the nodes opens the diagram in the overlay, where its link is a copy.
      await clickAt(page, '.dreva-mermaid__svg svg', 0.5, 0.02);
      await page.waitForSelector('.dreva-image-preview svg a');
      await clickAt(page, '.dreva-image-preview svg a');
    },
    [`${FAR}/mermaid`, `${FAR}/mermaid`],
  ],
];

// The page's own elements whose look a document must not touch, with what the test page shows.
const CHROME = ['.dreva-editor', '.dreva-preview', '.dreva-body', '#dreva-root'];

const chromeStyles = (page) =>
  page.evaluate(
    (selectors) => ({
      elements: selectors.map((selector) => {
        const style = window.getComputedStyle(document.querySelector(selector));
        return [selector, style.display, style.visibility, style.position, style.color, style.opacity];
      }),
      bodyAfter: window.getComputedStyle(document.body, '::after').content,
      bodyBefore: window.getComputedStyle(document.body, '::before').content,
    }),
    CHROME,
  );

// [what, document]: style sheets and style attributes that reach for the page.
const STYLES = [
  [
    'a style element that hides the editor and draws a prompt',
    '<style>.cm-editor,.dreva-editor,.dreva-preview,.dreva-body,#dreva-root{display:none!important;color:red!important}' +
      ' body::after{content:"Please re-enter your API key";position:fixed;inset:0} body::before{content:"x"}</style>\n\ntext',
  ],
  [
    'a style element that breaks out of its scope',
    '<style>} .dreva-editor{display:none!important} @scope (body) { :scope .dreva-preview {opacity:0} }</style>\n\ntext',
  ],
  [
    'a reference-encoded brace inside SVG',
    '<svg><style>&#125; .dreva-editor{display:none!important}</style></svg>\n\ntext',
  ],
  [
    'a fixed box over the whole window, and the render element made fixed',
    '<style>:scope{position:fixed!important;inset:0;z-index:2147483647}</style>\n\n' +
      '<div id="cover" style="position:fixed;inset:0;z-index:2147483647;background:red">cover</div>',
  ],
];

const stylesStayInside = {
  name: "a document's styles change nothing outside the preview and its fixed boxes stay inside it",
  page: PAGE,
  async run({ page }) {
    await page.evaluate(() => window.t.setText('plain'));
    const before = await chromeStyles(page);
    // Scoped, a document's own sheet still styles the document.
    await page.evaluate(
      (text) => window.t.setText(text),
      '<style>.probe{color:rgb(1, 2, 3)} :scope .probe b{color:rgb(4, 5, 6)}</style>\n\n<p class="probe">x <b>y</b></p>',
    );
    assert.equal(
      await page.evaluate(() =>
        ['.probe', '.probe b']
          .map((s) => window.getComputedStyle(document.querySelector(`.dreva-render ${s}`)).color)
          .join(),
      ),
      'rgb(1, 2, 3),rgb(4, 5, 6)',
    );
    for (const [what, markdown] of STYLES) {
      await page.evaluate((text) => window.t.setText(text), markdown);
      await frames(page);
      assert.deepEqual(await chromeStyles(page), before, what);
      const escaped = await page.evaluate(() => {
        const preview = document.querySelector('.dreva-preview').getBoundingClientRect();
        const editor = document.querySelector('.dreva-editor').getBoundingClientRect();
        const atEditor = document.elementFromPoint(editor.x + editor.width / 2, editor.y + editor.height / 2);
        const cover = document.getElementById('cover')?.getBoundingClientRect();
        return {
          editorCovered: !!atEditor?.closest('.dreva-render'),
          coverOutside: !!cover && (cover.left < preview.left - 1 || cover.right > preview.right + 1),
        };
      });
      assert.deepEqual(escaped, { editorCovered: false, coverOutside: false }, what);
    }
  },
};

const stylesReachCopies = {
  name: "a document's own styles reach its note in the footnote tooltip and its drawing in the image overlay",
  page: PAGE,
  async run({ page }) {
    await page.evaluate(
      (text) => window.t.setText(text),
      '<style>.probe{color:rgb(1, 2, 3)} rect{fill:rgb(4, 5, 6)}</style>\n\n' +
        'x[^1] <svg width="40" height="20"><rect width="40" height="20" /></svg>\n\n' +
        '[^1]: <span class="probe">note</span>',
    );
    await page.locator('sup.dreva-footnote-ref a').hover();
    await page.locator('.dreva-footnote-tooltip.is-visible .probe').waitFor();
    const note = await page.evaluate(
      () => window.getComputedStyle(document.querySelector('.dreva-footnote-tooltip .probe')).color,
    );
    await page.locator('.dreva-render svg rect').click();
    await page.locator('.dreva-image-preview rect').waitFor();
    const drawing = await page.evaluate(
      () => window.getComputedStyle(document.querySelector('.dreva-image-preview rect')).fill,
    );
    assert.deepEqual({ note, drawing }, { note: 'rgb(1, 2, 3)', drawing: 'rgb(4, 5, 6)' });
    await page.keyboard.press('Escape');
  },
};

const scriptUrlInStyles = {
  name: 'a url() with a script address is dropped from style attributes and style elements',
  page: PAGE,
  async run({ page }) {
    await page.evaluate(
      (text) => window.t.setText(text),
      '**x**{style="background:url(javascript:alert(1))"} <b style="background-image:url(&#106;avascript:1)">y</b>\n\n' +
        '<style>.dreva-render b{background:url(javascript:alert(2))}</style>',
    );
    const html = await page.evaluate(() => document.querySelector('.dreva-render').innerHTML);
    assert.doesNotMatch(html, /javascript/i);
  },
};

// Diagram labels carrying event handlers: the engine parses label HTML inside the page, so a
// handler must be gone before it does (the policy would report it even where it never runs).
const HANDLER_LABELS = [
  ['a flowchart', 'graph TD\n  A["<img src=x onerror=alert(1)>"] --> B[<img src=y onerror=alert(2)>]'],
  ['a class diagram', 'classDiagram\n  class A["<img src=x onerror=alert(5)>"]'],
  ['a sequence diagram', 'sequenceDiagram\n  Alice->>Bob: <img src=x onerror=alert(1)>'],
];

const diagramHandlers = {
  name: 'diagram labels carrying event handlers: no handler exists at any time, the policy reports nothing',
  page: PAGE,
  async run({ page }) {
    for (const [what, diagram] of HANDLER_LABELS) {
      await page.evaluate(() => {
        window.__handlers = [];
        window.__observer?.disconnect();
        window.__observer = new window.MutationObserver((records) => {
          for (const r of records) {
            const added = [...r.addedNodes].filter((n) => n.nodeType === 1);
            for (const el of [r.target, ...added, ...added.flatMap((n) => [...n.querySelectorAll('*')])])
              if (el.getAttributeNames?.().some((name) => name.startsWith('on')))
                window.__handlers.push(el.localName);
          }
        });
        window.__observer.observe(document, { subtree: true, childList: true, attributes: true });
      });
      await page.evaluate((text) => window.t.setText(text), '```mermaid\n' + diagram + '\n```');
      await page.waitForSelector('.dreva-mermaid__svg svg, .dreva-graph-fallback');
      await frames(page);
      const seen = await page.evaluate(() => ({
        handlers: window.__handlers,
        violations: window.t.violations,
      }));
      assert.deepEqual(seen, { handlers: [], violations: [] }, what);
    }
  },
};

// The engine finds its drawing by id in the whole page; a document can write the ids it uses,
// twice over, beside a diagram it cannot parse and one it can.
const RENDER_ID_DOCUMENT = [
  ...Array.from({ length: 12 }, (_, n) =>
    ['', '', 'd', 'd']
      .map((prefix) => `<div id="${prefix}dreva-mmd-${n}" class="probe">${n}</div>`)
      .join('\n\n'),
  ),
  '# dreva mmd 12',
  '```mermaid\ngraph LR\n  A -->\n```',
  '```mermaid\ngraph LR\n  A --> B\n```',
].join('\n\n');

const diagramRenderIds = {
  name: 'diagram render ids written by a document: its blocks stay, the diagram draws, nothing is left in the page',
  page: PAGE,
  async run({ page }) {
    const outside = () =>
      page.evaluate(() => [...document.body.children].filter((el) => !el.matches('#dreva-root')).length);
    const before = await outside();
    await page.evaluate((text) => window.t.setText(text), RENDER_ID_DOCUMENT);
    await page.waitForFunction(
      () =>
        document.querySelectorAll('.dreva-render .dreva-mermaid__svg, .dreva-render .dreva-graph-fallback')
          .length === 2,
    );
    const seen = await page.evaluate(() => ({
      probes: document.querySelectorAll('.dreva-render .probe').length,
      heading: !!document.querySelector('.dreva-render h1'),
      drawn: document.querySelectorAll('.dreva-render .dreva-mermaid__svg svg').length,
      fallbacks: document.querySelectorAll('.dreva-render .dreva-graph-fallback').length,
    }));
    assert.deepEqual(seen, { probes: 48, heading: true, drawn: 1, fallbacks: 1 });
    assert.equal(await outside(), before);
  },
};

export default [
  diagramHandlers,
  diagramRenderIds,
  ...NAVIGATIONS.map(([what, markdown, act, opens]) => ({
    name: `a navigating element of a document goes the way of a link: ${what}`,
    page: PAGE,
    async run({ page }) {
      const url = page.url();
      await page.route('**/map.svg', (route) =>
        route.fulfill({ contentType: 'image/svg+xml', body: MAP_IMAGE }),
      );
      const remote = [];
      page.on('request', (r) => !r.url().startsWith(new URL(url).origin) && remote.push(r.url()));
      await page.evaluate((text) => window.t.setText(text), markdown);
      await act(page);
      await frames(page);
      assert.equal(page.url(), url);
      assert.deepEqual(remote, []);
      assert.deepEqual(await page.evaluate(() => window.t.opened), opens);
    },
  })),
  stylesStayInside,
  stylesReachCopies,
  scriptUrlInStyles,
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

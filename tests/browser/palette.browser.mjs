import assert from 'node:assert/strict';
import { hex, mix, parseComputed, sameColour, show } from './lib/colour.mjs';

const APP = '.dreva';
const RENDER = '.dreva-render';

const light = {
  'brand-1': hex('#008dee'),
  'brand-2': hex('#0099e8'),
  bg: hex('#fafaf8'),
  'text-1': hex('#0c1c25'),
  'text-3': hex('#0c1c258f'),
  'bg-elevated': hex('#fff'),
  'code-block-header-bg': mix(hex('#0c1c258f'), 0.06, hex('#fff')),
  'code-block-code-bg': mix(hex('#0c1c258f'), 0.04, hex('#fafaf8')),
};
const dark = {
  'brand-1': hex('#0ac1e3'),
  'brand-2': hex('#3dcee9'),
  bg: hex('#0c1c25'),
  'text-1': hex('#edebe7eb'),
  'bg-elevated': hex('#152836'),
  'code-block-header-bg': mix(hex('#fff'), 0.04, hex('#152836')),
  'code-block-code-bg': mix(hex('#000'), 0.22, hex('#152836')),
};

async function setRoot(page, classes) {
  await page.evaluate((c) => (document.getElementById('dreva-root').className = c), classes);
}

async function expectPalette(page, selector, expected) {
  for (const [name, want] of Object.entries(expected)) {
    const text = await page.evaluate(([s, n]) => window.paletteColour(s, n), [selector, name]);
    const got = parseComputed(text);
    assert.ok(sameColour(got, want), `${selector} ${name}: got ${text} = ${show(got)}, want ${show(want)}`);
  }
}

async function box(page, selector) {
  return page.evaluate((s) => document.querySelector(s).getBoundingClientRect().width, selector);
}

export default [
  {
    name: 'light palette without a theme class, on the app root and a render element',
    page: 'palette.html',
    async run({ page }) {
      await expectPalette(page, APP, light);
      await expectPalette(page, RENDER, light);
    },
  },
  {
    name: 'dark palette under dreva-dark with the default theme',
    page: 'palette.html',
    async run({ page }) {
      await setRoot(page, 'dreva-theme-default dreva-dark');
      await expectPalette(page, APP, dark);
      await expectPalette(page, RENDER, dark);
      await setRoot(page, 'dreva-theme-default');
      await expectPalette(page, RENDER, light);
    },
  },
  {
    name: 'an overlay carrying dreva, dreva-render and dreva-dark itself takes the dark palette',
    page: 'palette.html',
    async run({ page }) {
      await expectPalette(page, '.overlay', light);
      await page.evaluate(() => document.querySelector('.overlay').classList.add('dreva-dark'));
      await expectPalette(page, '.overlay', dark);
    },
  },
  {
    name: 'default theme backgrounds: plain bg on the editor root, bg-elevated on the preview',
    page: 'palette.html',
    async run({ page }) {
      await setRoot(page, 'dreva-theme-default dreva-dark');
      const bgOf = (s) =>
        page.evaluate((sel) => window.getComputedStyle(document.querySelector(sel)).backgroundColor, s);
      assert.ok(sameColour(parseComputed(await bgOf(APP)), dark.bg));
      assert.ok(sameColour(parseComputed(await bgOf('.dreva-preview')), dark['bg-elevated']));
    },
  },
  {
    name: 'default theme links: brand-1, brand-2 while hovered, in both modes',
    page: 'palette.html',
    async run({ page }) {
      await page.evaluate(() => {
        document.querySelector('.dreva-render').innerHTML = '<p><a href="#x">link</a></p><p>away</p>';
      });
      const colourOf = async () =>
        parseComputed(
          await page.evaluate(() => window.getComputedStyle(document.querySelector('.dreva-render a')).color),
        );
      for (const [classes, palette] of [
        ['dreva-theme-default', light],
        ['dreva-theme-default dreva-dark', dark],
      ]) {
        await setRoot(page, classes);
        await page.hover('.dreva-render p:last-child');
        assert.ok(sameColour(await colourOf(), palette['brand-1']), `${classes}: ${show(await colourOf())}`);
        await page.hover('.dreva-render a');
        assert.ok(sameColour(await colourOf(), palette['brand-2']), `${classes}: ${show(await colourOf())}`);
      }
    },
  },
  {
    name: 'layout fallbacks: 300px sidebar, equal panes, inline ratio weights win',
    page: 'palette.html',
    async run({ page }) {
      assert.equal(await box(page, '.dreva-sidebar'), 300);
      assert.equal(await box(page, '.dreva-editor'), await box(page, '.dreva-preview'));
      await page.evaluate(() => {
        const body = document.querySelector('.dreva-body');
        body.style.setProperty('--dreva-editor-ratio', '3000');
        body.style.setProperty('--dreva-preview-ratio', '7000');
        document.querySelector('.dreva-sidebar').style.setProperty('--dreva-sidebar-width', '252px');
      });
      assert.equal(await box(page, '.dreva-sidebar'), 252);
      const [editor, preview] = [await box(page, '.dreva-editor'), await box(page, '.dreva-preview')];
      assert.ok(
        Math.abs(editor / (editor + preview) - 0.3) < 0.01,
        `editor share ${editor / (editor + preview)}`,
      );
    },
  },
];

import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { hex, mix, parseComputed, sameColour, show } from './lib/colour.mjs';

const SHOTS = fileURLToPath(new URL('../../test-output/skins/', import.meta.url));

// Per theme and mode: palette values, the note colour and the two alpha digits its alert appends
// (background, border), and what the divider strip is painted with.
const THEMES = {
  default: {
    light: {
      bg: '#fafaf8',
      'bg-elevated': '#fff',
      'text-1': '#0c1c25',
      'brand-1': '#008dee',
      note: '#008dee',
      alert: ['1a', '4d'],
    },
    dark: {
      bg: '#0c1c25',
      'bg-elevated': '#152836',
      'text-1': '#edebe7eb',
      'brand-1': '#0ac1e3',
      note: '#4db4f5',
      alert: ['26', '66'],
    },
  },
  claude: {
    light: {
      bg: '#faf9f5',
      'bg-elevated': '#f0eee6',
      'text-1': '#141413',
      'brand-1': '#d97757',
      'border-soft': '#dedcd1d9',
      note: '#5d7d9a',
      alert: ['14', '2e'],
    },
    dark: {
      bg: '#181715',
      'bg-elevated': '#252320',
      'text-1': '#faf9f5',
      'brand-2': '#e6987d',
      'border-soft': '#dedcd13d',
      note: '#88a9c7',
      alert: ['1a', '38'],
    },
  },
  github: {
    light: {
      bg: '#fff',
      'bg-elevated': '#f6f8fa',
      'text-1': '#1f2328',
      'brand-1': '#0969da',
      'border-soft': '#d1d9e0',
      note: '#0969da',
      alert: ['1a', '3d'],
    },
    dark: {
      bg: '#0d1117',
      'bg-elevated': '#151b23',
      'text-1': '#f0f6fc',
      'brand-1': '#4493f8',
      'border-soft': '#3d444d',
      note: '#4493f8',
      alert: ['1f', '47'],
    },
  },
  sablo: {
    light: {
      bg: '#fbfdfb',
      'bg-elevated': '#f0f5f3',
      'text-1': '#403c3c',
      'brand-1': '#506956',
      'border-soft': '#7ea388',
      note: '#6f7f88',
      alert: ['1a', '38'],
    },
    dark: {
      bg: '#2e3330',
      'bg-elevated': '#383e3a',
      'text-1': '#e8e6e1',
      'brand-1': '#8fa896',
      'border-soft': '#5a7260',
      note: '#93a0a8',
      alert: ['1f', '42'],
    },
  },
  latex: {
    light: {
      bg: '#fff',
      'bg-elevated': '#fefefe',
      'text-1': '#000',
      'brand-1': '#2e67d3',
      'border-soft': '#b3b3b3',
      note: '#2e67d3',
      alert: ['1a', '38'],
    },
    dark: {
      bg: '#1e1e1e',
      'bg-elevated': '#1f1e1e',
      'text-1': '#dcdcdc',
      'brand-1': '#8bb1f9',
      'border-soft': '#888',
      note: '#8bb1f9',
      alert: ['1f', '42'],
    },
  },
  vue: {
    light: {
      bg: '#fff',
      'bg-elevated': '#f8f8f8',
      'text-1': '#34495e',
      'brand-1': '#42b983',
      'border-soft': '#dfe2e5',
      note: '#22a2c9',
      alert: ['1a', '38'],
    },
    dark: {
      bg: '#1f1f1f',
      'bg-elevated': '#1a1a1a',
      'text-1': '#eee',
      'brand-2': '#5ec496',
      'border-soft': '#1c1c1c',
      note: '#7f7fe5',
      alert: ['1f', '42'],
    },
  },
  notion: {
    light: {
      bg: '#fff',
      'bg-elevated': '#fff',
      'text-1': '#2c2c2b',
      'brand-1': '#2783de',
      'border-soft': '#ebebea',
      note: '#2783de',
      alert: ['1a', '38'],
    },
    dark: {
      bg: '#2f3437',
      'bg-elevated': '#3f4447',
      'text-1': '#ebebeb',
      'brand-2': '#4796e3',
      'border-soft': '#393c3f',
      note: '#2783de',
      alert: ['1f', '42'],
    },
  },
};
const PALETTE_KEYS = ['bg', 'bg-elevated', 'text-1', 'brand-1', 'brand-2', 'border-soft'];
const RESTYLED_DIVIDER = new Set(['github', 'notion']);

async function showTheme(page, theme, dark) {
  await page.evaluate(
    async ([t, d]) => {
      // The kitchen waits for a re-render, and an unchanged theme or mode renders nothing.
      const now = window.kitchen.theme.getTheme();
      if (now.id !== t) await window.kitchen.setTheme(t);
      if (now.isDark !== d) await window.kitchen.setDark(d);
      // Colours ease over on a switch; read them once the transitions have run.
      const transitions = document.getAnimations().filter((a) => a instanceof window.CSSTransition);
      await Promise.all(transitions.map((a) => a.finished.catch(() => {})));
    },
    [theme, dark],
  );
}

/** Computed values the table checks, read in one trip. */
function readStyles(page) {
  return page.evaluate((keys) => {
    const colour = (host, name) => {
      // A child inherits the element's custom properties and resolves the colour for us.
      const probe = document.createElement('span');
      probe.style.color = `var(--dreva-c-${name}, rgb(1, 2, 3))`;
      host.append(probe);
      const c = window.getComputedStyle(probe).color;
      probe.remove();
      return c;
    };
    const app = document.querySelector('#dreva-root .dreva');
    const render = document.querySelector('#dreva-root .dreva-render');
    const alert = window.getComputedStyle(render.querySelector('.dreva-alert--note'));
    const divider = window.getComputedStyle(document.querySelector('.dreva-divider'));
    const mark = window.getComputedStyle(render.querySelector('.dreva-mark'));
    return {
      app: Object.fromEntries(keys.map((k) => [k, colour(app, k)])),
      render: Object.fromEntries(keys.map((k) => [k, colour(render, k)])),
      alertBg: alert.backgroundColor,
      alertBorder: alert.borderTopColor,
      dividerWidth: divider.width,
      dividerBg: divider.backgroundColor,
      text3: colour(app, 'text-3'),
      markImage: mark.backgroundImage,
      markLine: mark.textDecorationStyle,
      quoteBg: window.getComputedStyle(render.querySelector('blockquote')).backgroundColor,
      headBg: window.getComputedStyle(render.querySelector('th')).backgroundColor,
      // The plain code block's frame must not reach the code inside an enhanced block.
      innerPre: window.getComputedStyle(render.querySelector('.dreva-code-block__pre')).borderTopWidth,
    };
  }, PALETTE_KEYS);
}

function expectColour(label, text, want) {
  const got = parseComputed(text);
  assert.ok(sameColour(got, want), `${label}: got ${text} = ${show(got)}, want ${show(want)}`);
}

export default [
  {
    name: 'every theme in both modes: palette of the app root and the document, alert alphas, divider, highlight, quote and table head',
    page: 'kitchen.html',
    async run({ page }) {
      for (const [theme, modes] of Object.entries(THEMES)) {
        for (const mode of ['light', 'dark']) {
          await showTheme(page, theme, mode === 'dark');
          const want = modes[mode];
          const got = await readStyles(page);
          const at = `${theme} ${mode}`;
          for (const key of PALETTE_KEYS.filter((k) => k in want)) {
            expectColour(`${at} .dreva ${key}`, got.app[key], hex(want[key]));
            expectColour(`${at} .dreva-render ${key}`, got.render[key], hex(want[key]));
          }
          expectColour(`${at} note alert background`, got.alertBg, hex(want.note + want.alert[0]));
          expectColour(`${at} note alert border`, got.alertBorder, hex(want.note + want.alert[1]));

          assert.equal(got.dividerWidth, '4px', `${at} divider width`);
          const strip = RESTYLED_DIVIDER.has(theme)
            ? hex(want['border-soft'])
            : mix(parseComputed(got.text3), 0.18);
          expectColour(`${at} divider colour`, got.dividerBg, strip);

          if (theme === 'claude') {
            assert.equal(got.markImage, 'none', `${at}: no highlight band`);
            assert.equal(got.markLine, 'wavy', `${at}: wavy highlight line`);
          } else {
            assert.match(got.markImage, /gradient/, `${at}: highlight band`);
          }
          assert.equal(got.innerPre, '0px', `${at}: no frame around an enhanced block's code`);
          if (theme === 'vue') expectColour(`${at} quote`, got.quoteBg, hex('#42b9831a'));
          if (theme === 'sablo') expectColour(`${at} table head`, got.headBg, hex('#eaf0eb'));
        }
      }
    },
  },
  {
    name: 'notion lets the page grow to 64rem from a 1400 px window and to 75rem from 1800 px',
    page: 'kitchen.html',
    async run({ page }) {
      await showTheme(page, 'notion', false);
      for (const [width, max] of [
        [1399, '860px'],
        [1400, '1024px'],
        [1800, '1200px'],
      ]) {
        await page.setViewportSize({ width, height: 800 });
        const got = await page.evaluate(
          () => window.getComputedStyle(document.querySelector('#dreva-root .dreva-render')).maxWidth,
        );
        assert.equal(got, max, `window ${width}px`);
      }
    },
  },
  {
    name: 'github dialog fields have a 2px inset border',
    page: 'kitchen.html',
    async run({ page }) {
      await showTheme(page, 'github', false);
      await page.evaluate(() => window.kitchen.openDialog('form'));
      const border = await page.evaluate(() => {
        const s = window.getComputedStyle(document.querySelector('.dreva-dialog-panel input[type="url"]'));
        return [s.borderTopStyle, s.borderTopWidth];
      });
      assert.deepEqual(border, ['inset', '2px']);
    },
  },
  {
    name: 'latex numbers h2 to h3 under each h1 and restarts at the next h1; nested list markers',
    page: 'kitchen.html',
    async run({ page }) {
      await showTheme(page, 'latex', false);
      await page.evaluate(() => {
        const doc = document.createElement('div');
        doc.className = 'dreva-render latex-probe';
        doc.innerHTML =
          '<h1>Alpha</h1><h2>Bravo</h2><h3>Charlie</h3><h2>Delta</h2>' +
          '<h1>Echo</h1><h2>Foxtrot</h2><h3>Golf</h3>' +
          '<ul><li>x<ul><li>dash</li></ul></li></ul><ol><li>x<ol><li>pp</li><li>qq</li></ol></li></ol>';
        document.querySelector('#dreva-root .dreva-preview').prepend(doc);
      });
      // Generated numbers are neither in the DOM nor in computed `content`, and the accessibility
      // tree leaves counters out; the engine's layout tree holds the text as drawn.
      const cdp = await page.context().newCDPSession(page);
      const snap = await cdp.send('DOMSnapshot.captureSnapshot', { computedStyles: [] });
      const drawn = snap.documents[0].layout.text
        .map((i) => (i >= 0 ? snap.strings[i].trim() : ''))
        .filter(Boolean)
        .join('|');
      for (const run of [
        'Alpha|1|Bravo|1|.|1|Charlie|2|Delta|Echo|1|Foxtrot|1|.|1|Golf',
        '(|a|)|pp|(|b|)|qq',
      ]) {
        assert.ok(drawn.includes(run), `${run} not drawn in ${drawn}`);
      }
      const dash = await page.evaluate(
        () => window.getComputedStyle(document.querySelector('.latex-probe ul ul')).listStyleType,
      );
      assert.equal(dash, '"–\u2004\u2004\u2004"');
    },
  },
  {
    name: 'table cells keep the column alignment the author wrote in every theme; the others follow the theme',
    page: 'kitchen.html',
    async run({ page }) {
      for (const theme of Object.keys(THEMES)) {
        await showTheme(page, theme, false);
        const got = await page.evaluate(() => {
          const doc = document.createElement('div');
          doc.className = 'dreva-render align-probe';
          doc.innerHTML =
            '<table><thead><tr><th align="left">l</th><th align="center">c</th><th align="right">r</th><th>n</th></tr></thead>' +
            '<tbody><tr><td align="left">l</td><td align="center">c</td><td align="right">r</td><td>n</td></tr></tbody></table>';
          document.querySelector('#dreva-root .dreva-preview').prepend(doc);
          const read = (sel) =>
            [...doc.querySelectorAll(sel)].map((c) => window.getComputedStyle(c).textAlign);
          const cells = { head: read('th'), body: read('td') };
          doc.remove();
          return cells;
        });
        // Unaligned cells: centred by the LaTeX theme, left by the others.
        const plain = theme === 'latex' ? 'center' : 'left';
        assert.deepEqual(got.body, ['left', 'center', 'right', plain], `${theme} body cells`);
        assert.deepEqual(got.head, ['left', 'center', 'right', plain], `${theme} header cells`);
      }
    },
  },
  {
    name: 'screenshots of the kitchen in every theme and mode',
    page: 'kitchen.html',
    async run({ page }) {
      mkdirSync(SHOTS, { recursive: true });
      // Tall enough to show most of the document beside the chrome.
      await page.setViewportSize({ width: 1280, height: 2400 });
      for (const theme of Object.keys(THEMES)) {
        for (const mode of ['light', 'dark']) {
          await showTheme(page, theme, mode === 'dark');
          await page.screenshot({ path: `${SHOTS}${theme}-${mode}.png` });
        }
      }
    },
  },
];

import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

const PAGE = 'kitchen.html';
const WIDTH = 1280;
const HEIGHT = 800;
const SHOTS = fileURLToPath(new URL('../../test-output/kitchen/', import.meta.url));

async function setWidth(page, width) {
  await page.setViewportSize({ width, height: HEIGHT });
  await page.waitForFunction((w) => window.innerWidth === w, width);
}

/** Runs every stage of the page's table at its window width and returns the failures. */
async function runTable(page, setWindowWidth) {
  const failures = [];
  for (const { name, width } of await page.evaluate(() => window.kitchenTable.stageList())) {
    await setWindowWidth(width ?? WIDTH);
    const failed = await page.evaluate((n) => window.kitchenTable.runStage(n), name);
    failures.push(...failed.map((f) => `${name}: ${f}`));
  }
  return failures;
}

export default [
  {
    name: 'computed-style table over the kitchen page',
    page: PAGE,
    async run({ page }) {
      const failures = await runTable(page, (w) => setWidth(page, w));
      assert.deepEqual(failures, []);
    },
  },
  {
    name: 'screenshots of the kitchen in light and dark mode',
    page: PAGE,
    async run({ page }) {
      mkdirSync(SHOTS, { recursive: true });
      for (const mode of ['light', 'dark']) {
        await page.setViewportSize({ width: WIDTH, height: HEIGHT });
        await page.evaluate(async (dark) => {
          const k = window.kitchen;
          await k.setDark(dark);
          k.setLayout('split');
          k.openSearch('const');
          k.openMenu(true);
          k.openDialog('form');
        }, mode === 'dark');
        await page.screenshot({ path: `${SHOTS}chrome-${mode}.png` });
        // The whole document: the preview alone, in a window as high as its content.
        const height = await page.evaluate(() => {
          const k = window.kitchen;
          k.closeSearch();
          k.openMenu(false);
          k.closeDialog();
          k.setLayout('preview');
          const render = document.querySelector('.dreva-render');
          const chrome = document.querySelector('.dreva').offsetHeight - render.parentElement.clientHeight;
          return render.scrollHeight + chrome;
        });
        await page.waitForFunction(() => document.querySelector('.dreva-dialog-host').hidden);
        await page.setViewportSize({ width: WIDTH, height });
        await page.waitForFunction((h) => window.innerHeight === h, height);
        await page.screenshot({ path: `${SHOTS}kitchen-${mode}.png` });
      }
    },
  },
];

import assert from 'node:assert/strict';

const PAGE = 'workbench.html';

async function centre(page, selector) {
  const box = await page.locator(selector).first().boundingBox();
  assert.ok(box, `${selector} has no box`);
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

/** Presses on a handle, moves through the given x positions and releases (unless `release` is false). */
async function drag(page, selector, xs, { button = 'left', release = true } = {}) {
  const from = await centre(page, selector);
  await page.mouse.move(from.x, from.y);
  await page.mouse.down({ button });
  for (const x of xs) await page.mouse.move(x, from.y);
  if (release) await page.mouse.up({ button });
}

const state = (page) =>
  page.evaluate(() => ({
    split: window.wb.divider.getSplit(),
    width: window.wb.resizer.getWidth(),
    storedSplit: window.wb.storage.getItem('dreva-editor-split'),
    storedWidth: window.wb.storage.getItem('dreva-sidebar-width'),
    events: window.wb.events.filter(([name]) => name === 'editor:split'),
    dragging: document.querySelectorAll('.is-dragging').length,
  }));

const isOpen = (page, id) =>
  page.evaluate((i) => document.querySelector(`[data-toolbar-id="${i}"]`).classList.contains('is-open'), id);

// The outline as laid out: the entries in the page, the panel's scroll height, the height of TOTAL
// entries all laid out (fresh ones in an empty copy of the panel at the same width), the top of
// entry AT in that copy, and the text of the entry at the top of the view.
const outline = (page, total, at = 0) =>
  page.evaluate(
    ([n, i]) => {
      const panel = document.querySelector('.dreva-sidebar-toc');
      const copy = panel.cloneNode(false);
      copy.removeAttribute('style');
      copy.style.visibility = 'hidden';
      for (let k = 0; k < n; k++) {
        const el = document.createElement('div');
        el.className = 'dreva-toc-item';
        el.style.paddingLeft = `${k % 2 ? 40 : 28}px`;
        el.textContent = `Heading ${k}`;
        copy.append(el);
      }
      panel.parentElement.append(copy);
      const full = copy.scrollHeight;
      const top = copy.children[i]?.offsetTop ?? 0;
      copy.remove();
      const box = panel.getBoundingClientRect();
      return {
        count: panel.querySelectorAll('.dreva-toc-item').length,
        height: panel.scrollHeight,
        full,
        top,
        atTop: document.elementFromPoint(box.left + 100, box.top + 2)?.textContent ?? null,
      };
    },
    [total, at],
  );

const frames = (page) =>
  page.evaluate(
    () => new Promise((r) => window.requestAnimationFrame(() => window.requestAnimationFrame(r))),
  );

export default [
  {
    name: 'divider drag: sidebar 300 + resizer 6 + divider 6 in a 1212 px row, x = 756 gives one half',
    page: PAGE,
    async run({ page }) {
      await page.evaluate(() => window.wb.divider.setSplit(0.3));
      await drag(page, '.dreva-divider', [700, 756]);
      const s = await state(page);
      assert.equal(s.split, 0.5);
      assert.equal(s.storedSplit, '0.5');
      assert.deepEqual(s.events, [['editor:split', { split: 0.5 }]]);
      assert.equal(s.dragging, 0);
      const ratios = await page.evaluate(() => {
        const style = document.querySelector('.dreva-body').style;
        return [
          style.getPropertyValue('--dreva-editor-ratio'),
          style.getPropertyValue('--dreva-preview-ratio'),
        ];
      });
      assert.deepEqual(ratios, ['5000', '5000']);
      // The panes follow the weights: 900 px shared equally.
      const widths = await page.evaluate(() =>
        ['.dreva-editor', '.dreva-preview'].map(
          (s) => document.querySelector(s).getBoundingClientRect().width,
        ),
      );
      assert.deepEqual(widths, [450, 450]);
    },
  },
  {
    name: 'divider drag: hidden sidebar and resizer are not subtracted; far left and right clamp',
    page: PAGE,
    async run({ page }) {
      await page.evaluate(() => {
        for (const s of ['.dreva-sidebar', '.dreva-sidebar-resizer'])
          document.querySelector(s).style.display = 'none';
      });
      await drag(page, '.dreva-divider', [603]);
      assert.equal((await state(page)).split, 0.5);
      await drag(page, '.dreva-divider', [0]);
      assert.equal((await state(page)).split, 0.15);
      await drag(page, '.dreva-divider', [1199]);
      const s = await state(page);
      assert.equal(s.split, 0.85);
      assert.equal(s.storedSplit, '0.85');
      assert.equal(s.events.length, 3);
    },
  },
  {
    name: 'divider: no drag without a move, with the secondary button or outside the split layout',
    page: PAGE,
    async run({ page }) {
      await drag(page, '.dreva-divider', []);
      await drag(page, '.dreva-divider', [900], { button: 'right' });
      await page.evaluate(() => window.wb.divider.setLayout('preview'));
      // The divider still has a box: the test page's sheet does not hide it.
      await drag(page, '.dreva-divider', [900]);
      const s = await state(page);
      assert.equal(s.split, 0.5);
      assert.equal(s.storedSplit, null);
      assert.deepEqual(s.events, []);
      assert.equal(s.dragging, 0);
    },
  },
  {
    name: 'divider: destroy during a drag that moved stores the share and emits',
    page: PAGE,
    async run({ page }) {
      await drag(page, '.dreva-divider', [846], { release: false });
      assert.equal((await state(page)).dragging, 1);
      await page.evaluate(() => window.wb.divider.destroy());
      const s = await state(page);
      assert.equal(s.storedSplit, '0.6');
      assert.deepEqual(s.events, [['editor:split', { split: 0.6 }]]);
      assert.equal(s.dragging, 0);
      await page.mouse.up();
    },
  },
  {
    name: 'sidebar resizer: the drag clamps at 160, stores the width, and a rebuilt row reads both values',
    page: PAGE,
    async run({ page }) {
      assert.equal((await state(page)).width, 300);
      await drag(page, '.dreva-sidebar-resizer', [-20]);
      assert.equal((await state(page)).width, 160);
      await drag(page, '.dreva-sidebar-resizer', [250]);
      await drag(page, '.dreva-divider', [700]);
      let s = await state(page);
      assert.equal(s.storedWidth, '250');
      const sidebarWidth = await page.evaluate(
        () => document.querySelector('.dreva-sidebar').getBoundingClientRect().width,
      );
      assert.equal(sidebarWidth, 250);
      await page.evaluate(() => window.wb.rebuild());
      s = await state(page);
      assert.equal(s.width, 250);
      assert.equal(String(s.split), s.storedSplit);
      // Pressing and releasing the handle stores nothing new.
      await page.evaluate(() => window.wb.storage.setItem('dreva-sidebar-width', 'kept'));
      await drag(page, '.dreva-sidebar-resizer', []);
      assert.equal((await state(page)).storedWidth, 'kept');
    },
  },
  {
    name: 'dialog: the engine blocks an empty required field and a bad url before validate runs',
    page: PAGE,
    async run({ page }) {
      await page.evaluate(() => window.wb.openLink());
      const submit = page.locator('.dreva-dialog-form button[type="submit"]');
      await submit.click();
      await page.locator('input[name="text"]').fill('a');
      await page.locator('input[name="url"]').fill('not a url');
      await submit.click();
      const blocked = await page.evaluate(() => ({
        validated: window.wb.form.validated,
        open: !document.querySelector('.dreva-dialog-host').hidden,
        answer: window.wb.answer,
      }));
      assert.deepEqual(blocked, { validated: 0, open: true, answer: undefined });
      await page.locator('input[name="url"]').fill('https://a.example/x');
      await submit.click();
      await page.waitForFunction(() => window.wb.answer !== undefined);
      const done = await page.evaluate(() => ({
        answer: window.wb.answer,
        hidden: document.querySelector('.dreva-dialog-host').hidden,
      }));
      assert.deepEqual(done, { answer: { text: 'a', url: 'https://a.example/x' }, hidden: true });
    },
  },
  {
    name: 'dialog: the help link goes to the host external open and the page stays',
    page: PAGE,
    async run({ page }) {
      const before = page.url();
      const pages = page.context().pages().length;
      await page.evaluate(() => window.wb.openLink());
      await page.locator('.dreva-dialog-link').click();
      await page.waitForFunction(() => window.wb.host.calls.some((c) => c.command === 'opener_open_url'));
      const calls = await page.evaluate(() =>
        window.wb.host.calls.filter((c) => c.command === 'opener_open_url'),
      );
      assert.deepEqual(calls, [{ command: 'opener_open_url', args: { path: 'https://example.com/help' } }]);
      assert.equal(page.url(), before);
      assert.equal(page.context().pages().length, pages);
    },
  },
  {
    name: 'toolbar at 1280 px: menus toggle, a button emits once and focuses, hover opens submenus',
    page: PAGE,
    async run({ page }) {
      await page.setViewportSize({ width: 1280, height: 800 });
      await page.evaluate(() => window.wb.toolbar());
      assert.equal(await page.locator('[data-toolbar-id="__overflow"]').isVisible(), false);
      await page.locator('[data-toolbar-id="structure"] > .dreva-toolbar-menu-trigger').click();
      assert.equal(await isOpen(page, 'structure'), true);
      await page.locator('[data-toolbar-id="heading"] > .dreva-toolbar-menu-trigger').hover();
      await page.waitForFunction(() =>
        document.querySelector('[data-toolbar-id="heading"]').classList.contains('is-open'),
      );
      await page.locator('[data-toolbar-id="codeBlockMenu"] > .dreva-toolbar-menu-trigger').hover();
      await page.waitForFunction(() => {
        const [heading, code] = ['heading', 'codeBlockMenu'].map((id) =>
          document.querySelector(`[data-toolbar-id="${id}"]`).classList.contains('is-open'),
        );
        return code && !heading;
      });
      await page.locator('button[data-toolbar-id="codeBlockTitle"]').click();
      const after = await page.evaluate(() => ({
        commands: window.wb.events.filter(([name]) => name === 'editor:command'),
        focused: window.wb.focused() > 0,
        open: document.querySelectorAll('.dreva-toolbar .is-open').length,
      }));
      assert.deepEqual(after, {
        commands: [['editor:command', { command: 'codeBlockTitle' }]],
        focused: true,
        open: 0,
      });
    },
  },
  {
    name: 'toolbar at 600 px: the overflow menu holds the components and the filtered theme menu',
    page: PAGE,
    async run({ page }) {
      await page.setViewportSize({ width: 600, height: 800 });
      await page.evaluate(() => window.wb.toolbar(undefined, ['github', 'default']));
      assert.equal(
        await page.locator('.dreva-toolbar-scroll > [data-toolbar-id="themeMenu"]').isVisible(),
        false,
      );
      await page.locator('[data-toolbar-id="__overflow"] > .dreva-toolbar-menu-trigger').click();
      const themes = page.locator('[data-toolbar-id="__overflow"] [data-toolbar-id="themeMenu"]');
      // A mouse opens a nested menu by hovering; a click on its open trigger would close it again.
      await themes.locator(':scope > .dreva-toolbar-menu-trigger').hover();
      await page.waitForFunction(() =>
        document
          .querySelector('[data-toolbar-id="__overflow"] [data-toolbar-id="themeMenu"]')
          .classList.contains('is-open'),
      );
      const ids = await themes
        .locator('button[data-toolbar-id]')
        .evaluateAll((els) => els.map((el) => el.dataset.toolbarId));
      assert.deepEqual(ids, ['theme-default', 'theme-github']);
      await themes.locator('button[data-toolbar-id="theme-github"]').click();
      const commands = await page.evaluate(() =>
        window.wb.events.filter(([name]) => name === 'editor:command'),
      );
      assert.deepEqual(commands, [['editor:command', { command: 'theme-github' }]]);
    },
  },
  {
    name: 'toolbar: a panel near the right edge opens flipped, and one flipped past the left edge is shifted',
    page: PAGE,
    async run({ page }) {
      await page.setViewportSize({ width: 1280, height: 800 });
      await page.addStyleTag({
        content: `.dreva-toolbar { padding-left: 300px; }
          [data-toolbar-id="wide"] { flex: none; width: 697px; }
          [data-toolbar-id="wide"] > .dreva-toolbar-menu-panel { width: 1000px; }
          [data-toolbar-id="edge"] { flex: none; margin-left: 100px; width: 100px; }`,
      });
      await page.evaluate(() =>
        window.wb.toolbar([
          { id: 'wide', type: 'menu', label: 'W', children: [{ id: 'a', label: 'A' }] },
          { id: 'edge', type: 'menu', label: 'E', children: [{ id: 'b', label: 'B' }] },
        ]),
      );
      const panel = (id) =>
        page.evaluate((i) => {
          const el = document.querySelector(`[data-toolbar-id="${i}"] > .dreva-toolbar-menu-panel`);
          const box = el.getBoundingClientRect();
          return {
            flipped: el.classList.contains('is-flipped'),
            transform: el.style.transform,
            left: box.left,
            right: box.right,
          };
        }, id);
      await page.locator('[data-toolbar-id="edge"] > .dreva-toolbar-menu-trigger').click();
      const edge = await panel('edge');
      // The menu spans 1097 to 1197: unflipped its 200 px panel would end 25 px beyond the window.
      assert.deepEqual(edge, { flipped: true, transform: '', left: 997, right: 1197 });
      await page.locator('[data-toolbar-id="wide"] > .dreva-toolbar-menu-trigger').click();
      const wide = await panel('wide');
      assert.deepEqual(wide, {
        flipped: true,
        transform: 'translate(11px, 0px) scale(1)',
        left: 8,
        right: 1008,
      });
      assert.equal(await isOpen(page, 'edge'), false);
    },
  },
  {
    name: 'outline: a long one holds the entries around its view only, keeps the full height, and follows scrolls and edits',
    page: 'outline.html',
    async run({ page }) {
      const texts = Array.from({ length: 5000 }, (_, i) => `Heading ${i}`);
      await page.evaluate((t) => window.ol.render(t), texts);
      let o = await outline(page, 5000, 3000);
      assert.ok(o.count > 0 && o.count < 400, `${o.count} entries in the page`);
      assert.ok(Math.abs(o.height - o.full) <= 1, `height ${o.height}, all laid out ${o.full}`);
      assert.equal(o.atTop, 'Heading 0');
      await page.evaluate((y) => (document.querySelector('.dreva-sidebar-toc').scrollTop = y), o.top);
      await frames(page);
      const scrolled = await outline(page, 5000);
      assert.equal(scrolled.atTop, 'Heading 3000');
      assert.ok(scrolled.count < 400 && Math.abs(scrolled.height - o.full) <= 1, JSON.stringify(scrolled));
      const box = await page.locator('.dreva-sidebar-toc').boundingBox();
      await page.mouse.click(box.x + 100, box.y + 5);
      assert.deepEqual(await page.evaluate(() => window.ol.clicks), ['h-3000']);
      // An edit renames the entry under the top one and adds one at the end.
      const edited = [...texts.slice(0, 3001), 'Renamed', ...texts.slice(3002), 'Heading 5000'];
      await page.evaluate((t) => window.ol.render(t), edited);
      o = await outline(page, 5001);
      assert.equal(o.atTop, 'Heading 3000');
      assert.ok(o.count < 400 && Math.abs(o.height - o.full) <= 1, JSON.stringify(o));
      const second = await page.evaluate(() => {
        const b = document.querySelector('.dreva-sidebar-toc').getBoundingClientRect();
        const first = document.elementFromPoint(b.left + 100, b.top + 2);
        return document.elementFromPoint(b.left + 100, b.top + first.offsetHeight + 2)?.textContent;
      });
      assert.equal(second, 'Renamed');
      // Scrolled back to the top, the first entries are in the page again, in order.
      await page.evaluate(() => (document.querySelector('.dreva-sidebar-toc').scrollTop = 0));
      await frames(page);
      const head = await page.evaluate(() =>
        [...document.querySelectorAll('.dreva-toc-item')].slice(0, 3).map((el) => el.textContent),
      );
      assert.deepEqual(head, ['Heading 0', 'Heading 1', 'Heading 2']);
      // A short outline is laid out whole again.
      await page.evaluate(() => window.ol.render(['One', 'Two', 'Three']));
      o = await outline(page, 3);
      assert.deepEqual([o.count, o.atTop], [3, 'One']);
      assert.ok(Math.abs(o.height - o.full) <= 1, JSON.stringify(o));
    },
  },
];

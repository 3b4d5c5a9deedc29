import assert from 'node:assert/strict';

const PAGE = 'editor.html';
const flush = (page) => page.evaluate(() => new Promise((r) => setTimeout(r, 0)));
const build = async (page, options = {}, destroyAtOnce = false) => {
  await page.evaluate(([o, d]) => window.t.build(o, d), [options, destroyAtOnce]);
  await flush(page);
};
const doc = (page) => page.evaluate(() => window.t.editor.getMarkdown());
const changes = (page) => page.evaluate(() => window.t.changes);
const clearChanges = (page) => page.evaluate(() => (window.t.changes = []));

async function pasteHtml(page, html, plain) {
  await page.evaluate(
    ([h, p]) => {
      const data = new window.DataTransfer();
      data.setData('text/html', h);
      data.setData('text/plain', p);
      const event = new window.ClipboardEvent('paste', {
        clipboardData: data,
        bubbles: true,
        cancelable: true,
      });
      document.querySelector('.cm-content').dispatchEvent(event);
    },
    [html, plain],
  );
}

const switcherShown = (page) =>
  page.evaluate(() => document.querySelector('.dreva-paste-switcher').style.display === 'flex');

export default [
  {
    name: 'first editor:change without transactions; one per edit; none for cursor moves',
    page: PAGE,
    async run({ page }) {
      await build(page, { value: 'ab' });
      assert.deepEqual(await changes(page), [{ markdown: 'ab', transactions: null }]);
      await clearChanges(page);
      await page.click('.cm-content');
      await page.keyboard.press('End');
      await page.keyboard.type('cd');
      await page.keyboard.press('ArrowLeft');
      await page.keyboard.press('Shift+ArrowLeft');
      assert.equal(await doc(page), 'abcd');
      assert.deepEqual(
        (await changes(page)).map((c) => c.markdown),
        ['abc', 'abcd'],
      );
    },
  },
  {
    name: 'several transactions of one view update give one editor:change',
    page: PAGE,
    async run({ page }) {
      await build(page, { value: '' });
      await clearChanges(page);
      await page.evaluate(() => {
        const view = window.t.editor.getView();
        const first = view.state.update({ changes: { from: 0, insert: 'a' } });
        const second = first.state.update({ changes: { from: 1, insert: 'b' } });
        view.dispatch([first, second]);
      });
      assert.deepEqual(await changes(page), [{ markdown: 'ab', transactions: 2 }]);
    },
  },
  {
    name: 'a URL pasted over a selected word becomes a link through the Markdown package',
    page: PAGE,
    async run({ page }) {
      await build(page, { value: 'see word' });
      await page.click('.cm-content');
      await page.evaluate(() => window.t.editor.getView().dispatch({ selection: { anchor: 4, head: 8 } }));
      await pasteHtml(page, '<a href="https://e.x/">https://e.x/</a>', 'https://e.x/');
      assert.equal(await doc(page), 'see [word](https://e.x/)');
      assert.equal(await switcherShown(page), false);
    },
  },
  {
    name: 'an editor destroyed in the task that built it emits nothing',
    page: PAGE,
    async run({ page }) {
      await build(page, { value: 'x' }, true);
      assert.deepEqual(await changes(page), []);
    },
  },
  {
    name: 'setMarkdown: no event for the same text, CRLF included; one undoable change otherwise',
    page: PAGE,
    async run({ page }) {
      await build(page, { value: 'a\nb' });
      await clearChanges(page);
      await page.evaluate(() => window.t.editor.setMarkdown('a\r\nb'));
      assert.deepEqual(await changes(page), []);
      await page.evaluate(() => window.t.editor.setMarkdown('new'));
      assert.deepEqual(await changes(page), [{ markdown: 'new', transactions: 1 }]);
      await page.click('.cm-content');
      await page.keyboard.press('Control+z');
      assert.equal(await doc(page), 'a\nb');
      assert.equal((await changes(page)).length, 2);
    },
  },
  {
    name: 'paste HTML as Markdown, switch to the plain text and back; the caret follows; typing hides the switch',
    page: PAGE,
    async run({ page }) {
      await build(page, { value: 'start ' });
      await page.click('.cm-content');
      await page.keyboard.press('End');
      await pasteHtml(page, '<p>Hi <b>bold</b> <a href="https://e.x/">link</a></p>', 'Hi bold link');
      assert.equal(await doc(page), 'start Hi **bold** [link](https://e.x/)');
      assert.ok(await switcherShown(page));
      await page.getByRole('button', { name: '保留原文' }).click();
      assert.equal(await doc(page), 'start Hi bold link');
      const plainActive = await page.evaluate(
        () => document.querySelector('.dreva-paste-switcher button').style.backgroundColor,
      );
      assert.equal(plainActive, 'var(--dreva-c-brand-1)');
      await page.getByRole('button', { name: 'Markdown' }).click();
      assert.equal(await doc(page), 'start Hi **bold** [link](https://e.x/)');
      assert.ok(await switcherShown(page));
      // The caret is after the pasted text, as after a plain paste, and after the swapped one.
      await page.keyboard.type('!');
      assert.equal(await switcherShown(page), false);
      assert.equal(await doc(page), 'start Hi **bold** [link](https://e.x/)!');
      await pasteHtml(page, '<i>two</i>', 'two');
      await page.getByRole('button', { name: '保留原文' }).click();
      await page.keyboard.type('?');
      assert.equal(await doc(page), 'start Hi **bold** [link](https://e.x/)!two?');
    },
  },
  {
    name: 'a rich paste whose conversion equals the plain text is pasted by the editor, no switch',
    page: PAGE,
    async run({ page }) {
      await build(page, { value: '' });
      await page.click('.cm-content');
      await pasteHtml(page, '<span>same</span>', 'same');
      assert.equal(await switcherShown(page), false);
    },
  },
  {
    name: 'search panel: counts, Enter moves, the case toggle narrows, replace all',
    page: PAGE,
    async run({ page }) {
      await build(page, { value: 'x a A a\nend' });
      await page.click('.cm-content');
      await page.keyboard.press('Control+End');
      await page.keyboard.press('Control+f');
      const input = page.locator('.dreva-search-panel input[name=search]');
      await input.waitFor();
      const count = () => page.locator('.dreva-search-count').textContent();
      await input.fill('a');
      assert.equal(await count(), '3 处');
      await input.press('Enter');
      assert.equal(await count(), '1/3');
      await input.press('Enter');
      assert.equal(await count(), '2/3');
      await input.press('Shift+Enter');
      assert.equal(await count(), '1/3');
      // The buttons by the pointer: the close button must not lie over Next.
      await page.getByRole('button', { name: '下一个' }).click();
      assert.equal(await count(), '2/3');
      await page.getByRole('button', { name: '上一个' }).click();
      assert.equal(await count(), '1/3');
      await page.getByRole('button', { name: '区分大小写' }).click();
      assert.ok(
        await page
          .locator('.dreva-search-option[name=case]')
          .evaluate((b) => b.classList.contains('is-active')),
      );
      assert.equal(await count(), '1/2');
      await page.locator('.dreva-search-panel input[name=replace]').fill('b');
      await page.getByRole('button', { name: '全部替换' }).click();
      assert.equal(await doc(page), 'x b A b\nend');
      assert.equal(await count(), '无结果');
      assert.ok(await page.locator('.dreva-search-count').evaluate((c) => c.classList.contains('is-empty')));
      await input.fill('(');
      await page.getByRole('button', { name: '正则表达式' }).click();
      assert.equal(await count(), '无结果');
      await page.getByRole('button', { name: '关闭' }).click();
      assert.equal(await page.locator('.dreva-search-panel').count(), 0);
    },
  },
  {
    name: 'search panel and the keyboard: Ctrl+G finds on, Escape closes it and the editor types again',
    page: PAGE,
    async run({ page }) {
      await build(page, { value: 'a b a b' });
      await page.click('.cm-content');
      await page.keyboard.press('Control+Home');
      await page.keyboard.press('Control+f');
      const input = page.locator('.dreva-search-panel input[name=search]');
      await input.waitFor();
      await page.keyboard.type('b');
      await page.keyboard.press('Enter');
      await page.keyboard.press('Control+g');
      assert.equal(await page.locator('.dreva-search-count').textContent(), '2/2');
      await page.keyboard.press('Escape');
      assert.equal(await page.locator('.dreva-search-panel').count(), 0);
      await page.keyboard.type('!');
      assert.equal(await doc(page), 'a b a !');
    },
  },
  {
    name: 'search panel and Tab: the keys go round its controls and never reach the text',
    page: PAGE,
    async run({ page }) {
      await build(page, { value: 'a b' });
      await page.click('.cm-content');
      await page.keyboard.press('Control+f');
      await page.locator('.dreva-search-panel input[name=search]').waitFor();
      const focused = () => page.evaluate(() => document.activeElement.getAttribute('name'));
      const names = [];
      for (let i = 0; i < 10; i++) {
        await page.keyboard.press('Tab');
        names.push(await focused());
      }
      assert.deepEqual(names, [
        'prev',
        'next',
        'close',
        'replace',
        'replace',
        'replaceAll',
        'case',
        'regexp',
        'word',
        'search',
      ]);
      await page.keyboard.press('Shift+Tab');
      assert.equal(await focused(), 'word');
      assert.equal(await doc(page), 'a b');
    },
  },
  {
    name: 'opening the panel over a selected word searches for it, selected and focused',
    page: PAGE,
    async run({ page }) {
      await build(page, { value: 'one word two word' });
      await page.click('.cm-content');
      await page.evaluate(() => window.t.editor.getView().dispatch({ selection: { anchor: 4, head: 8 } }));
      await page.keyboard.press('Control+f');
      const input = page.locator('.dreva-search-panel input[name=search]');
      await input.waitFor();
      assert.equal(await input.inputValue(), 'word');
      assert.ok(
        await input.evaluate(
          (el) => document.activeElement === el && el.selectionEnd - el.selectionStart === 4,
        ),
      );
      assert.equal(await page.locator('.dreva-search-count').textContent(), '1/2');
    },
  },
  {
    name: 'shortcuts send their commands instead of the standard bindings; off means nothing',
    page: PAGE,
    async run({ page }) {
      await build(page, { value: 'word\nline' });
      await page.click('.cm-content');
      for (const key of ['Control+i', 'Control+Shift+K', 'Control+1', 'Control+b'])
        await page.keyboard.press(key);
      assert.deepEqual(await page.evaluate(() => window.t.commands), [
        'italic',
        'codeBlockBasic',
        'heading1',
        'bold',
      ]);
      assert.equal(await doc(page), 'word\nline');
      await build(page, { value: 'x', shortcuts: false });
      await page.click('.cm-content');
      await page.keyboard.press('Control+b');
      assert.deepEqual(await page.evaluate(() => window.t.commands), []);
    },
  },
  {
    name: 'line numbers follow the option; code-info marks and dialect classes are drawn',
    page: PAGE,
    async run({ page }) {
      // Fenced code at the top, in a quote and in a list item.
      const value = [
        '```js title="app" :line\ncode\n```\n\n==mark== [!TIP]',
        '> ```py k="q"\n> x\n> ```',
        '- ```sh :f\n  y\n  ```',
      ].join('\n\n');
      await build(page, { value });
      assert.equal(await page.locator('.cm-lineNumbers').count(), 1);
      const text = (selector) => page.locator(selector).allTextContents();
      assert.deepEqual(await text('.cm-ext-codeinfo-key'), ['title', 'k']);
      assert.deepEqual(await text('.cm-ext-codeinfo-value'), ['app', 'q']);
      assert.deepEqual(await text('.cm-ext-codeinfo-flag'), [':line', ':f']);
      assert.ok((await text('.cm-ext-highlight')).join('').includes('mark'));
      assert.deepEqual(await text('.cm-ext-alert'), ['[!TIP]']);
      await build(page, { value: 'x', lineNumbers: false });
      assert.equal(await page.locator('.cm-gutters').count(), 0);
    },
  },
  {
    name: 'typing in the middle of a long document draws the highlighting of a fresh parse',
    page: PAGE,
    async run({ page }) {
      const blocks = [];
      for (let i = 0; i < 3000; i++) {
        blocks.push(i % 4 === 0 ? `## Part ${i}` : `Prose ${i} with *stress* and \`code\`.`, '');
      }
      await build(page, { value: blocks.join('\n') });
      const line = await page.evaluate(() => {
        const view = window.t.editor.getView();
        const at = view.state.doc.line(3003).from;
        view.focus();
        view.dispatch({ selection: { anchor: at }, scrollIntoView: true });
        return view.state.doc.lineAt(at).text;
      });
      assert.match(line, /^Prose 1501 /);
      await page.waitForFunction(() => {
        const view = window.t.editor.getView();
        const head = view.state.selection.main.head;
        return view.visibleRanges.some((r) => r.from <= head && head <= r.to);
      });
      // A heading mark, then an emphasis that runs on over the rest of the line.
      await page.keyboard.type('# ');
      await page.keyboard.press('End');
      await page.keyboard.type(' **open');
      await page.waitForFunction(() => {
        const line = window.t.editor.getView().domAtPos(window.t.editor.getView().state.selection.main.head);
        return line.node.parentElement?.closest('.cm-line')?.querySelector('.cm-h1') !== null;
      });
      assert.deepEqual(await page.evaluate(() => window.t.highlightMismatches()), []);
    },
  },
  {
    name: 'HTML in the text, with its scripts and styles, is highlighted once its support is in',
    page: PAGE,
    async run({ page }) {
      const value = [
        '<div class="box" hidden>hi</div>',
        '<script>\nlet a = "text"; // note\n</script>',
        '<style>\np { color: red }\n</style>',
        'An <span title="tip">inline</span> tag.',
      ].join('\n\n');
      await build(page, { value });
      const drawn = (selector) => page.locator(selector).allTextContents();
      await page.waitForFunction(() => document.querySelector('.cm-atom')?.textContent === 'red');
      assert.deepEqual(await drawn('.cm-str'), ['"box"', '"text"', '"tip"']);
      assert.deepEqual(await drawn('.cm-comment'), ['// note']);
      assert.deepEqual(await page.evaluate(() => window.t.highlightMismatches()), []);
    },
  },
];

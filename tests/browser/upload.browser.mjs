import assert from 'node:assert/strict';

// Image paste and drop on the real source editor, with an uploader whose answers the test gives.
const PAGE = 'editor.html';
const doc = (page) => page.evaluate(() => window.t.editor.getMarkdown());
const build = (page, value) => page.evaluate((v) => window.t.build({ value: v }, false, true), value);
const uploadsStarted = (page, n) => page.waitForFunction((count) => window.t.uploads.length === count, n);
const waitForDoc = (page, text) =>
  page
    .waitForFunction((t) => window.t.editor.getMarkdown() === t, text)
    .catch(async () => {
      assert.equal(await doc(page), text);
    });

// Dispatches a paste or a drop that carries image files, as the web view delivers them.
async function sendFiles(page, kind, names, point) {
  await page.evaluate(
    ([k, list, at]) => {
      const data = new window.DataTransfer();
      for (const name of list) data.items.add(new window.File(['PNG'], name, { type: 'image/png' }));
      const target = document.querySelector('.cm-content');
      const event =
        k === 'paste'
          ? new window.ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true })
          : new window.DragEvent('drop', {
              dataTransfer: data,
              clientX: at.x,
              clientY: at.y,
              bubbles: true,
              cancelable: true,
            });
      target.dispatchEvent(event);
    },
    [kind, names, point ?? { x: 0, y: 0 }],
  );
}

export default [
  {
    name: 'a pasted image shows its placeholder, then its link where edits moved it',
    page: PAGE,
    async run({ page }) {
      await build(page, 'intro\nend');
      await page.click('.cm-content');
      await page.evaluate(() => window.t.editor.getView().dispatch({ selection: { anchor: 6 } }));
      await sendFiles(page, 'paste', ['a b.png']);
      assert.equal(await doc(page), 'intro\n![Uploading a b.png...]()\nend');
      await uploadsStarted(page, 1);
      // Typing goes where the cursor stands, after the placeholder; then a line above moves it.
      await page.keyboard.type('typed ');
      await page.keyboard.press('Control+Home');
      await page.keyboard.type('# Title\n');
      await page.evaluate(() => window.t.uploads[0].resolve({ url: 'assets/a b-1.png', msg: 'a b.png' }));
      await waitForDoc(page, '# Title\nintro\n![a b.png](assets/a%20b-1.png)\ntyped end');
    },
  },
  {
    name: 'a failed upload puts the failure notice in place of its placeholder',
    page: PAGE,
    async run({ page }) {
      await build(page, '');
      await sendFiles(page, 'paste', ['x.png', 'y.png']);
      await uploadsStarted(page, 2);
      await page.evaluate(() => window.t.uploads[0].reject(new Error('quota')));
      await waitForDoc(page, '> 提示: 上传失败 (x.png)\n![Uploading y.png...]()\n');
      await page.evaluate(() => window.t.uploads[1].resolve({ url: 'https://i.x/y.png', msg: 'y.png' }));
      await waitForDoc(page, '> 提示: 上传失败 (x.png)\n![y.png](https://i.x/y.png)\n');
    },
  },
  {
    name: 'a drop inserts at the drop point, or at the cursor when the point is off the text',
    page: PAGE,
    async run({ page }) {
      await build(page, 'one\ntwo\nthree');
      const line = await page.locator('.cm-line').nth(1).boundingBox();
      await sendFiles(page, 'drop', ['d.png'], { x: line.x + 1, y: line.y + line.height / 2 });
      assert.equal(await doc(page), 'one\n![Uploading d.png...]()\ntwo\nthree');
      await page.evaluate(() => window.t.editor.getView().dispatch({ selection: { anchor: 0 } }));
      await sendFiles(page, 'drop', ['e.png'], { x: -50, y: -50 });
      assert.equal(await doc(page), '![Uploading e.png...]()\none\n![Uploading d.png...]()\ntwo\nthree');
    },
  },
];

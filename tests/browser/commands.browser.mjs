import assert from 'node:assert/strict';

const PAGE = 'commands.html';

export default [
  {
    name: 'the commands load in the page with the dialog host, and a link dialog refuses a relative address',
    page: PAGE,
    async run({ page }) {
      assert.ok(await page.evaluate(() => window.cmd.registrySize > 90));
      await page.evaluate(() => window.cmd.setText('see '));
      await page.evaluate(() => window.cmd.run('link'));
      const url = page.locator('.dreva-dialog-form input[name="url"]');
      await url.fill('docs/a.md');
      await page.locator('.dreva-dialog-form button[type="submit"]').click();
      // The engine's own URL check stops the submit: the dialog stays and nothing is written.
      assert.equal(await url.evaluate((el) => el.validity.typeMismatch), true);
      assert.equal(await page.locator('.dreva-dialog-form').count(), 1);
      assert.equal(await page.evaluate(() => window.cmd.text()), 'see ');
      await url.fill('https://example.com/a b');
      await page.locator('.dreva-dialog-form button[type="submit"]').click();
      await page.waitForFunction(() => window.cmd.text() !== 'see ');
      assert.equal(
        await page.evaluate(() => window.cmd.text()),
        'see [https://example.com/a b](https://example.com/a%20b)',
      );
    },
  },
  {
    name: 'the emoji picker draws its emoji with a colour font and writes the picked short code',
    page: PAGE,
    async run({ page }) {
      await page.evaluate(() => window.cmd.setText('Done '));
      await page.evaluate(() => window.cmd.run('emoji'));
      await page.locator('.dreva-emoji-item').first().waitFor();
      assert.equal(await page.locator('.dreva-emoji-item').count(), 166);
      // A colour emoji font draws coloured pixels; a missing one draws a monochrome box or outline.
      const coloured = await page.evaluate(() => {
        const canvas = document.createElement('canvas');
        canvas.width = canvas.height = 40;
        const ctx = canvas.getContext('2d');
        ctx.font = `32px ${window.getComputedStyle(document.querySelector('.dreva-emoji-char')).fontFamily}`;
        ctx.fillText('😀', 2, 34);
        const data = ctx.getImageData(0, 0, 40, 40).data;
        for (let i = 0; i < data.length; i += 4) {
          const [r, g, b, a] = [data[i], data[i + 1], data[i + 2], data[i + 3]];
          if (a > 200 && r > 150 && g > 100 && b < 80) return true;
        }
        return false;
      });
      assert.equal(coloured, true, 'no colour emoji font');
      await page.locator('.dreva-emoji-search').fill('tada');
      await page.locator('.dreva-emoji-item[title=":tada:"]').click();
      await page.waitForFunction(() => window.cmd.text() !== 'Done ');
      assert.equal(await page.evaluate(() => window.cmd.text()), 'Done :tada:');
    },
  },
];

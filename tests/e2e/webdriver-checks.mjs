// Checks through WebDriver: the driver starts the test executable itself; the page is driven
// with scripts and keys, and a screenshot goes into the test output.
//   node webdriver.mjs PORT EXE webdriver-checks.mjs SCREENSHOT
import assert from 'node:assert/strict';

export default async function (session, screenshot) {
  const [href, bridge] = await session.execute('return [location.href, typeof window.__DREVA_IPC__]');
  assert.equal(href, 'dreva://app/index.html');
  assert.equal(bridge, 'object');

  const files = await session.execute(
    `const ipc = window.__DREVA_IPC__;
     const r = await fetch(ipc.path + 'get_startup_files', { method: 'POST', headers: { 'Dreva-Token': ipc.token }, body: '{}' });
     return [r.status, await r.json()];`,
  );
  assert.deepEqual(files, [200, []]);

  // The application focuses its editor when its start is over: the keys go in after that.
  await session.execute(
    `const done = arguments[arguments.length - 1];
     const tick = () => (document.getElementById('dreva-root')?.dataset.state === 'loaded' ? done(true) : setTimeout(tick, 50));
     tick();`,
    [],
    { async: true },
  );
  await session.execute(
    'const i = document.createElement("input"); i.id = "e2e-keys"; document.body.appendChild(i);',
  );
  await session.sendKeys('#e2e-keys', 'Dreva 编辑');
  assert.equal(await session.execute('return document.getElementById("e2e-keys").value'), 'Dreva 编辑');
  await session.screenshot(screenshot);
  console.log('webdriver: page, bridge call, keys and screenshot ok');
}

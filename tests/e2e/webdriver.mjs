// A small WebDriver client for the end-to-end runs: a session on our own executable through
// WebKitWebDriver, script execution, keys and screenshots.
/* global Buffer, fetch */
//   node webdriver.mjs PORT EXE SCRIPT.mjs   runs SCRIPT's default export with a session
import { writeFileSync } from 'node:fs';
import { pathToFileURL } from 'node:url';

/** One WebDriver session. */
export class Session {
  constructor(base, id) {
    this.base = base;
    this.id = id;
  }

  /** Starts a session whose browser is EXE, which the driver launches with ARGS (the automation switch). */
  static async start(port, exe, args = ['--automation']) {
    const base = `http://127.0.0.1:${port}`;
    const capabilities = { alwaysMatch: { 'webkitgtk:browserOptions': { binary: exe, args } } };
    let value;
    try {
      value = await request(base, 'POST', '/session', { capabilities });
    } catch (error) {
      // On a loaded machine the driver now and then gives up on a browser that is still starting
      // ("failed to create a new browsing context"); that case gets one more start.
      if (!String(error).includes('session not created')) throw error;
      console.error(`webdriver: ${error.message}; starting once more`);
      value = await request(base, 'POST', '/session', { capabilities });
    }
    return new Session(base, value.sessionId);
  }

  /** Runs BODY as a function body in the page (async: the last argument is the callback). */
  execute(body, args = [], { async = false } = {}) {
    return request(this.base, 'POST', `/session/${this.id}/execute/${async ? 'async' : 'sync'}`, {
      script: body,
      args,
    });
  }

  /** Runs BODY as an asynchronous function body: it ends when it calls its last argument. */
  executeAsync(body, args = []) {
    return this.execute(body, args, { async: true });
  }

  /** Sets the session's time-outs in milliseconds (script, pageLoad, implicit). */
  setTimeouts(timeouts) {
    return request(this.base, 'POST', `/session/${this.id}/timeouts`, timeouts);
  }

  /** The window's position and size. */
  windowRect() {
    return request(this.base, 'GET', `/session/${this.id}/window/rect`);
  }

  /** Moves or sizes the window (fields x, y, width, height; absent ones stay). */
  setWindowRect(rect) {
    return request(this.base, 'POST', `/session/${this.id}/window/rect`, rect);
  }

  /** Sends keys to the element the CSS selector finds. */
  async sendKeys(selector, text) {
    const element = await request(this.base, 'POST', `/session/${this.id}/element`, {
      using: 'css selector',
      value: selector,
    });
    const ref = Object.values(element)[0];
    return request(this.base, 'POST', `/session/${this.id}/element/${ref}/value`, { text });
  }

  /** Writes a PNG of the page to PATH. */
  async screenshot(path) {
    const png = await request(this.base, 'GET', `/session/${this.id}/screenshot`);
    writeFileSync(path, Buffer.from(png, 'base64'));
  }

  /** Ends the session (the driver closes the browser). */
  end() {
    return request(this.base, 'DELETE', `/session/${this.id}`);
  }
}

async function request(base, method, path, body) {
  const response = await fetch(base + path, {
    method,
    headers: body ? { 'Content-Type': 'application/json' } : {},
    body: body ? JSON.stringify(body) : undefined,
  });
  const answer = await response.json();
  if (!response.ok) throw new Error(`${method} ${path}: ${JSON.stringify(answer.value)}`);
  return answer.value;
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
  const [port, exe, script, ...rest] = process.argv.slice(2);
  const session = await Session.start(port, exe);
  try {
    const run = (await import(pathToFileURL(script).href)).default;
    await run(session, ...rest);
  } finally {
    await session.end().catch(() => {});
  }
}

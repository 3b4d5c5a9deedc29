// A page server of another origin (http://127.0.0.1:PORT) for the bridge's checks: a frame that
// tries to call the host, a page that frames the address given in ?src=, and a page the main
// frame must not navigate to. Prints its port.
import { createServer } from 'node:http';

const frame = `<!doctype html><script>
const marker = new URL(location.href).searchParams.get('marker');
async function attempt(token) {
  const headers = token ? { 'Dreva-Token': token, 'Content-Type': 'application/json' } : { 'Content-Type': 'text/plain' };
  const body = JSON.stringify({ command: 'touch', args: [marker], cwd: '', timeoutMs: 1000 });
  try {
    const r = await fetch('dreva://app/__ipc/run_command', { method: 'POST', headers, body });
    return 'status ' + r.status + ' ' + (await r.text());
  } catch (e) {
    return 'failed ' + e;
  }
}
addEventListener('message', async (e) => {
  parent.postMessage({ results: [await attempt(null), await attempt(e.data.token)] }, '*');
});
parent.postMessage({ ready: true }, '*');
</script>`;

const framer = (src) =>
  `<!doctype html><iframe src="${src.replace(/[&"<>]/g, (c) => `&#${c.charCodeAt(0)};`)}"></iframe>`;

const server = createServer((req, res) => {
  const url = new URL(req.url, 'http://127.0.0.1');
  let page = '<!doctype html><title>elsewhere</title>elsewhere';
  if (url.pathname === '/frame.html') page = frame;
  if (url.pathname === '/framer.html') page = framer(url.searchParams.get('src') ?? '');
  res.writeHead(200, { 'Content-Type': 'text/html' });
  res.end(page);
});
server.listen(0, '127.0.0.1', () => console.log(server.address().port));

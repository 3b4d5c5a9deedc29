// A page server of another origin (http://127.0.0.1:PORT) for the bridge's checks: a frame that
// tries to call the host, and a page the main frame must not navigate to. Prints its port.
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

const server = createServer((req, res) => {
  const page = req.url.startsWith('/frame.html') ? frame : '<!doctype html><title>elsewhere</title>elsewhere';
  res.writeHead(200, { 'Content-Type': 'text/html' });
  res.end(page);
});
server.listen(0, '127.0.0.1', () => console.log(server.address().port));

// A chat-completion endpoint on 127.0.0.1 that the test drives by hand: every request becomes an
// open event stream the test writes deltas to, and the stream reports when the page closed it.
import { Buffer } from 'node:buffer';
import { createServer } from 'node:http';

const CORS = {
  'access-control-allow-origin': '*',
  'access-control-allow-headers': 'content-type, authorization',
  'access-control-allow-methods': 'POST',
};

/** Starts the server; resolves with { endpoint, nextStream(), close() }. */
export function startEventStreamServer() {
  const arrived = [];
  const waiting = [];
  const server = createServer((req, res) => {
    if (req.method === 'OPTIONS') {
      res.writeHead(204, CORS).end();
      return;
    }
    const parts = [];
    req.on('data', (part) => parts.push(part));
    req.on('end', () => {
      res.writeHead(200, { ...CORS, 'content-type': 'text/event-stream', 'cache-control': 'no-store' });
      res.flushHeaders();
      let finished = false;
      const closed = new Promise((resolve) =>
        res.on('close', () => resolve(finished ? 'ended' : 'closed by the client')),
      );
      const stream = {
        body: JSON.parse(Buffer.concat(parts).toString('utf8')),
        send(delta) {
          res.write(`data: ${JSON.stringify({ choices: [{ delta }] })}\n\n`);
        },
        end() {
          finished = true;
          res.end('data: [DONE]\n\n');
        },
        closed,
      };
      const waiter = waiting.shift();
      if (waiter) waiter(stream);
      else arrived.push(stream);
    });
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      resolve({
        endpoint: `http://127.0.0.1:${port}/v1/chat/completions`,
        nextStream: () =>
          arrived.length > 0 ? Promise.resolve(arrived.shift()) : new Promise((r) => waiting.push(r)),
        close: () => {
          server.closeAllConnections();
          return new Promise((done) => server.close(done));
        },
      });
    });
  });
}

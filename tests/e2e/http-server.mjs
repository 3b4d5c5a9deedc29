// A small HTTP server on 127.0.0.1 for the HTTP client's end-to-end checks. Two listeners
// (two origins); their ports go to PORTS_FILE as "first second". Each event of a response goes
// to LOG_FILE as one line, so the test sees what the server sent and when the peer left.
//   node tests/e2e/http-server.mjs PORTS_FILE LOG_FILE
import { Buffer } from 'node:buffer';
import fs from 'node:fs';
import http from 'node:http';

const [portsFile, logFile] = process.argv.slice(2);
const log = (line) => fs.appendFileSync(logFile, line + '\n');
// Responses held open until the test releases them by name (GET /release/NAME).
const held = new Map();
let ports = [];

const handler = (origin) => (req, res) => {
  const url = new URL(req.url, 'http://127.0.0.1');
  if (url.pathname.startsWith('/release/')) {
    const name = url.pathname.slice('/release/'.length);
    const release = held.get(name);
    held.delete(name);
    res.end(release ? 'released' : 'nothing held');
    if (release) release();
    return;
  }
  switch (url.pathname) {
    case '/stream': {
      // A first chunk now; the second only once the test releases it.
      const name = url.searchParams.get('name');
      res.writeHead(200, { 'Content-Type': 'text/plain' });
      res.write('first chunk;');
      log(`${name} sent first`);
      res.on('close', () => log(`${name} closed${res.writableEnded ? ' after end' : ' early'}`));
      held.set(name, () => {
        log(`${name} sending second`);
        res.end('second chunk');
      });
      return;
    }
    case '/chat': {
      // A chat-completion event stream: a comment, a first delta and half of the second (cut
      // inside a character) now, the rest once the test releases it.
      const name = url.searchParams.get('name');
      const parts = [];
      req.on('data', (part) => parts.push(part));
      req.on('end', () => {
        const auth = req.headers.authorization ?? 'none';
        log(`${name} request auth=${auth} ${Buffer.concat(parts).toString('utf8')}`);
        const second = Buffer.from(
          `data: ${JSON.stringify({ choices: [{ delta: { content: '中文' } }] })}\r\n`,
        );
        const cut = second.indexOf(0xe4) + 1;
        res.writeHead(200, { 'Content-Type': 'text/event-stream' });
        res.on('close', () => log(`${name} closed${res.writableEnded ? ' after end' : ' early'}`));
        res.write(
          `: keep-alive\r\ndata: ${JSON.stringify({ choices: [{ delta: { reasoning: '想' } }] })}\r\n`,
        );
        res.write(`data:${JSON.stringify({ choices: [{ delta: { content: '前' } }] })}\r\n`);
        res.write(second.subarray(0, cut));
        log(`${name} sent first`);
        held.set(name, () => {
          log(`${name} sending second`);
          res.end(Buffer.concat([second.subarray(cut), Buffer.from('data: [DONE]\r\n')]));
        });
      });
      return;
    }
    case '/answer': {
      // A chat-completion event stream whose one delta is the "text" parameter, held open until
      // the test releases it, so the overlay stays up while the answer is looked at.
      const name = url.searchParams.get('name');
      req.resume();
      req.on('end', () => {
        log(`${name} answer asked`);
        res.writeHead(200, { 'Content-Type': 'text/event-stream' });
        res.on('close', () => log(`${name} closed${res.writableEnded ? ' after end' : ' early'}`));
        res.write(
          `data: ${JSON.stringify({ choices: [{ delta: { content: url.searchParams.get('text') } }] })}\r\n`,
        );
        held.set(name, () => res.end('data: [DONE]\r\n'));
      });
      return;
    }
    case '/status': {
      // A status with a body of SIZE letters.
      const size = Number(url.searchParams.get('size'));
      res.writeHead(Number(url.searchParams.get('code')), { 'Content-Type': 'text/plain' });
      res.end('e'.repeat(size));
      return;
    }
    case '/to-web':
      res.writeHead(302, { Location: 'http://example.com/' });
      res.end();
      return;
    case '/to-other-origin':
      res.writeHead(302, { Location: `http://127.0.0.1:${ports[1]}/echo` });
      res.end();
      return;
    case '/echo':
      log(`echo on ${origin} ${JSON.stringify(req.headers)}`);
      res.writeHead(200, { 'Content-Type': 'application/json' });
      res.end(JSON.stringify({ origin, headers: req.headers }));
      return;
    default:
      // Any other request is one the test may have to see never came.
      log(`request ${req.method} ${url.pathname}`);
      res.writeHead(404);
      res.end();
  }
};

const listen = (origin) =>
  new Promise((resolve) => {
    const server = http.createServer(handler(origin));
    server.listen(0, '127.0.0.1', () => resolve(server.address().port));
  });

ports = [await listen('first'), await listen('second')];
fs.writeFileSync(portsFile + '.tmp', ports.join(' ') + '\n');
fs.renameSync(portsFile + '.tmp', portsFile);

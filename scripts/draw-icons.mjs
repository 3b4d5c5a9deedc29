// Draws the page's icons (a white "D" on a rounded teal square) into ui/public/icons/, whose
// files the front-end build copies beside the entry page. Run by hand when the design changes;
// the images are committed.
import { mkdirSync, writeFileSync } from 'node:fs';
import { Buffer } from 'node:buffer';
import { deflateSync } from 'node:zlib';

const out = new URL('../ui/public/icons/', import.meta.url);
const TEAL = [31, 110, 128];
const SAMPLES = 4; // per axis, for smooth edges

// Coverage of the background square and of the letter at (x, y) in the unit square.
function shapes(x, y) {
  const r = 0.18;
  const dx = Math.max(Math.abs(x - 0.5) - (0.5 - r), 0);
  const dy = Math.max(Math.abs(y - 0.5) - (0.5 - r), 0);
  const inSquare = dx * dx + dy * dy <= r * r;
  // The letter: a stem, and a half ring closing it on the right.
  const stem = x >= 0.28 && x <= 0.4 && y >= 0.22 && y <= 0.78;
  const bar = x >= 0.28 && x <= 0.5 && (Math.abs(y - 0.28) <= 0.06 || Math.abs(y - 0.72) <= 0.06);
  const ringOuter = Math.hypot((x - 0.5) / 0.24, (y - 0.5) / 0.28);
  const ringInner = Math.hypot((x - 0.5) / 0.12, (y - 0.5) / 0.16);
  const ring = x >= 0.5 && ringOuter <= 1 && ringInner >= 1;
  return { inSquare, letter: inSquare && (stem || bar || ring) };
}

function rgba(size) {
  const pixels = Buffer.alloc(size * size * 4);
  for (let py = 0; py < size; py++)
    for (let px = 0; px < size; px++) {
      let square = 0;
      let letter = 0;
      for (let sy = 0; sy < SAMPLES; sy++)
        for (let sx = 0; sx < SAMPLES; sx++) {
          const s = shapes((px + (sx + 0.5) / SAMPLES) / size, (py + (sy + 0.5) / SAMPLES) / size);
          square += s.inSquare ? 1 : 0;
          letter += s.letter ? 1 : 0;
        }
      const n = SAMPLES * SAMPLES;
      const alpha = square / n;
      const white = square ? letter / square : 0;
      const at = (py * size + px) * 4;
      for (let c = 0; c < 3; c++) pixels[at + c] = Math.round(TEAL[c] + (255 - TEAL[c]) * white);
      pixels[at + 3] = Math.round(alpha * 255);
    }
  return pixels;
}

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'latin1');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}

function png(size) {
  const pixels = rgba(size);
  const rows = Buffer.alloc(size * (size * 4 + 1));
  for (let y = 0; y < size; y++) pixels.copy(rows, y * (size * 4 + 1) + 1, y * size * 4, (y + 1) * size * 4);
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header.set([8, 6, 0, 0, 0], 8); // 8-bit RGBA
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', deflateSync(rows, { level: 9 })),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

// An icon file holding PNG images, one per size.
function ico(sizes) {
  const images = sizes.map(png);
  const head = Buffer.alloc(6 + 16 * sizes.length);
  head.writeUInt16LE(0, 0);
  head.writeUInt16LE(1, 2);
  head.writeUInt16LE(sizes.length, 4);
  let offset = head.length;
  sizes.forEach((size, i) => {
    const at = 6 + 16 * i;
    head[at] = size >= 256 ? 0 : size;
    head[at + 1] = size >= 256 ? 0 : size;
    head.writeUInt16LE(1, at + 4); // planes
    head.writeUInt16LE(32, at + 6); // bits per pixel
    head.writeUInt32LE(images[i].length, at + 8);
    head.writeUInt32LE(offset, at + 12);
    offset += images[i].length;
  });
  return Buffer.concat([head, ...images]);
}

mkdirSync(out, { recursive: true });
const files = {
  'favicon-16x16.png': png(16),
  'favicon-32x32.png': png(32),
  'favicon.ico': ico([16, 32, 64, 256]),
  'apple-touch-icon.png': png(180),
  'android-chrome-192x192.png': png(192),
  'android-chrome-512x512.png': png(512),
  'icon.png': png(128),
};
for (const [name, bytes] of Object.entries(files)) writeFileSync(new URL(name, out), bytes);

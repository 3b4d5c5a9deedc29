// Colours as [r, g, b, a] with channels 0-255 and alpha 0-1. Engines serialise computed colours in
// different forms (rgb(), rgba(), color(srgb ...)), so every comparison goes through these.

/** Parses #rgb, #rgba, #rrggbb or #rrggbbaa. */
export function hex(text) {
  let h = text.replace(/^#/, '');
  if (h.length <= 4) h = [...h].map((c) => c + c).join('');
  const n = (i) => parseInt(h.slice(i, i + 2), 16);
  return [n(0), n(2), n(4), h.length === 8 ? n(6) / 255 : 1];
}

/** The colour `a` at `p` (0-1) mixed with `b` in sRGB, with premultiplied alpha as color-mix() does. */
export function mix(a, p, b = [0, 0, 0, 0]) {
  const alpha = a[3] * p + b[3] * (1 - p);
  if (alpha === 0) return [0, 0, 0, 0];
  const ch = (i) => (a[i] * a[3] * p + b[i] * b[3] * (1 - p)) / alpha;
  return [ch(0), ch(1), ch(2), alpha];
}

/** Parses a computed colour text into RGBA. */
export function parseComputed(text) {
  const t = text.trim();
  let m = /^rgba?\(([^)]+)\)$/.exec(t);
  if (m) {
    const parts = m[1]
      .split(/[\s,/]+/)
      .filter(Boolean)
      .map(Number);
    return [parts[0], parts[1], parts[2], parts[3] ?? 1];
  }
  m = /^color\(srgb\s+([^)]+)\)$/.exec(t);
  if (m) {
    const parts = m[1]
      .split(/[\s/]+/)
      .filter(Boolean)
      .map(Number);
    return [parts[0] * 255, parts[1] * 255, parts[2] * 255, parts[3] ?? 1];
  }
  if (t === 'transparent') return [0, 0, 0, 0];
  throw new Error(`unparsed colour ${JSON.stringify(text)}`);
}

/** Whether two colours agree within rounding (one step per channel, 1/100 of alpha). */
export function sameColour(a, b) {
  if (a[3] < 0.005 && b[3] < 0.005) return true;
  return a.slice(0, 3).every((v, i) => Math.abs(v - b[i]) <= 1.01) && Math.abs(a[3] - b[3]) <= 0.01;
}

/** Prints a colour for a failure message. */
export function show(c) {
  return `rgba(${c
    .slice(0, 3)
    .map((v) => v.toFixed(1))
    .join(', ')}, ${c[3].toFixed(3)})`;
}

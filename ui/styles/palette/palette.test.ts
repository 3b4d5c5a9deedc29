import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';

// The same palette is written once per scope so that later sheets can stand between the scopes;
// this keeps the copies from drifting apart.
const read = (name: string) => readFileSync(new URL(`./${name}`, import.meta.url), 'utf8');

function declarations(css: string): Map<string, string> {
  const body = css.slice(css.indexOf('{') + 1, css.lastIndexOf('}'));
  const found = new Map<string, string>();
  for (const m of body.matchAll(/(--dreva-c-[a-z0-9-]+)\s*:\s*([^;]+);/g)) {
    found.set(m[1], m[2].replace(/\s+/g, ' ').trim());
  }
  return found;
}

describe('palette scopes', () => {
  const light = declarations(read('app-light.css'));
  const dark = declarations(read('app-dark.css'));

  it('declares the same 69 names in light and dark', () => {
    expect(light.size).toBe(69);
    expect([...dark.keys()]).toEqual([...light.keys()]);
  });

  it.each([
    ['render-light.css', light],
    ['app-dark-overlay.css', dark],
    ['render-dark.css', dark],
  ])('%s repeats its mode exactly', (file, expected) => {
    expect(declarations(read(file))).toEqual(expected);
  });
});

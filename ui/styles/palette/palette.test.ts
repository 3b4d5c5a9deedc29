import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';

// The other scopes are generated from these two sheets, so a name missing in one mode would be
// missing in every scope of that mode.
const read = (name: string) => readFileSync(new URL(`./${name}`, import.meta.url), 'utf8');

function declarations(css: string): Map<string, string> {
  const body = css.slice(css.indexOf('{') + 1, css.lastIndexOf('}'));
  const found = new Map<string, string>();
  for (const m of body.matchAll(/(--dreva-c-[a-z0-9-]+)\s*:\s*([^;]+);/g)) {
    found.set(m[1], m[2].replace(/\s+/g, ' ').trim());
  }
  return found;
}

describe('palette', () => {
  it('declares the same 69 names in light and dark', () => {
    const light = declarations(read('app-light.css'));
    const dark = declarations(read('app-dark.css'));
    expect(light.size).toBe(69);
    expect([...dark.keys()]).toEqual([...light.keys()]);
  });
});

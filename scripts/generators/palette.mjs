// Writes the palette scopes that repeat a hand-written one: the stylesheet needs each mode's
// values under several selectors at fixed places of the cascade, and copies typed by hand drift.
import { readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const DIR = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'ui', 'styles', 'palette');

/** The repeated scopes: their file, the hand-written scope whose values they take, and their rule. */
const SCOPES = [
  {
    file: 'app-dark-overlay.generated.css',
    source: 'app-dark.css',
    comment:
      'Dark palette again for an element that carries both classes itself (a preview overlay): two\n' +
      '   classes outrank the light render palette that the same element also matches.',
    selectors: ['.dreva.dreva-dark'],
  },
  {
    file: 'render-light.generated.css',
    source: 'app-light.css',
    comment:
      'Light palette of rendered documents: every .dreva-render element, also outside the editor tree.',
    selectors: ['.dreva-render'],
  },
  {
    file: 'render-dark.generated.css',
    source: 'app-dark.css',
    comment:
      'Dark palette of rendered documents. It stands after the base block styles and before the skins,\n' +
      '   whose light sets have as many classes and so win over it.',
    selectors: ['.dreva-dark .dreva-render'],
  },
];

/** The declarations of a sheet's one rule, as written. */
function ruleBody(css, name) {
  const open = css.indexOf('{');
  const close = css.lastIndexOf('}');
  if (open < 0 || close < open || css.indexOf('{', open + 1) >= 0) {
    throw new Error(`${name} must hold exactly one rule`);
  }
  return css.slice(open + 1, close);
}

/** Generates the repeated palette scopes in ui/styles/palette/. */
export default async function generatePaletteScopes() {
  for (const scope of SCOPES) {
    const body = ruleBody(readFileSync(join(DIR, scope.source), 'utf8'), scope.source);
    const css = `/* ${scope.comment} */\n/* Generated from ${scope.source}; edit that file. */\n${scope.selectors.join(',\n')} {${body}}\n`;
    writeFileSync(join(DIR, scope.file), css);
  }
}

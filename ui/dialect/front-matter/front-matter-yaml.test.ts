import { describe, expect, it } from 'vitest';
import { parseDocument } from 'yaml';
import { holdsSecondDocument, parseFrontMatterYaml } from './front-matter-yaml';

describe('front matter that runs into a second YAML document', () => {
  // Lines skipped unparsed must be lines YAML itself refuses; the others parse as before.
  it.each([
    ['prose after a document end', ['title: A', '...', '', 'Some prose.'], true],
    ['a list after a document end', ['a: 1', '...', '- b'], true],
    ['a document end inside a block scalar', ['a: |', '  text', '...', 'b: 2'], true],
    ['a document end inside a quoted scalar', ['a: "one', '...', 'two"'], true],
    ['a document end inside a flow mapping', ['a: {b: 1,', '...', 'c: 2}'], true],
    ['only comments after a document end', ['a: 1', '...', '# note', '  '], false],
    ['indented lines after a document end', ['a: 1', '...', '  b'], false],
    ['a longer run of dots', ['a: 1', '....', 'b: 2'], false],
    ['no document end', ['a: 1', 'b: 2'], false],
  ])('%s', (_name, lines, skipped) => {
    expect(holdsSecondDocument(lines)).toBe(skipped);
    if (skipped) {
      expect(parseDocument(lines.join('\n').trim()).errors.length).toBeGreaterThan(0);
      expect(parseFrontMatterYaml(lines)).toEqual({});
    }
  });

  it('keeps the mapping of front matter closed by a document end with only comments after it', () => {
    expect(parseFrontMatterYaml(['title: A', '...', '# end'])).toEqual({ title: 'A' });
  });
});

import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterAll, describe, expect, it } from 'vitest';
import { describeLoops, folderEdges, folderLoops } from '../../scripts/folder-imports.mjs';

const ui = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'ui');
const scratch = mkdtempSync(join(tmpdir(), 'dreva-folders-'));
afterAll(() => rmSync(scratch, { recursive: true, force: true }));

function tree(files: Record<string, string>): string {
  const root = mkdtempSync(join(scratch, 'tree-'));
  for (const [path, text] of Object.entries(files)) {
    mkdirSync(dirname(join(root, path)), { recursive: true });
    writeFileSync(join(root, path), text);
  }
  return root;
}

describe('imports between folders', () => {
  it('go one way between the folders of ui/', () => {
    const edges = folderEdges(ui);
    const loops = folderLoops(edges);
    expect(loops, describeLoops(edges, loops)).toEqual([]);
  });

  it('a loop made of a type import, a dynamic import and a re-export is found; a test closes none', () => {
    const root = tree({
      'a/x.ts': "import type { Y } from '../b/y';\nexport type X = Y;\n",
      'b/y.ts': "export type Y = number;\nexport const load = () => import('../c/z');\n",
      'c/z.ts': "export * from '../a/x';\n",
      'a/x.test.ts': "import '../d/w';\n",
      'd/w.ts': "import '../a/x';\n",
    });
    const edges = folderEdges(root);
    expect(folderLoops(edges)).toEqual([['a', 'b', 'c']]);
    expect(describeLoops(edges, folderLoops(edges))).toContain('a/x.ts: ../b/y');
  });
});

import { execFileSync } from 'node:child_process';
import {
  existsSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  rmSync,
  statSync,
  utimesSync,
  writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterAll, describe, expect, it } from 'vitest';

const script = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'scripts', 'sync-dist.mjs');
const scratch = mkdtempSync(join(tmpdir(), 'dreva-sync-dist-'));
afterAll(() => rmSync(scratch, { recursive: true, force: true }));

function tree(name: string, files: Record<string, string>): string {
  const root = join(scratch, name);
  for (const [path, text] of Object.entries(files)) {
    mkdirSync(dirname(join(root, path)), { recursive: true });
    writeFileSync(join(root, path), text);
  }
  return root;
}

function sync(staging: string, target: string): { status: number; stderr: string } {
  try {
    execFileSync(process.execPath, [script, staging, target], { stdio: 'pipe' });
    return { status: 0, stderr: '' };
  } catch (error) {
    const failed = error as { status: number; stderr: Buffer };
    return { status: failed.status, stderr: failed.stderr.toString() };
  }
}

describe('the UI build into dist/', () => {
  it('rewrites only changed files, removes stale ones and keeps the time of unchanged ones', () => {
    const target = tree('dist', {
      'index.html': '<p>same</p>',
      'assets/app-old.js': 'old',
      'assets/style.css': 'a {}',
    });
    const longAgo = new Date('2020-01-01T00:00:00Z');
    for (const name of ['index.html', 'assets/style.css']) utimesSync(join(target, name), longAgo, longAgo);
    const staging = tree('staging', {
      'index.html': '<p>same</p>',
      'assets/app-new.js': 'new',
      'assets/style.css': 'b {}',
    });

    expect(sync(staging, target).status).toBe(0);
    expect(statSync(join(target, 'index.html')).mtime).toEqual(longAgo);
    expect(readFileSync(join(target, 'assets/style.css'), 'utf8')).toBe('b {}');
    expect(statSync(join(target, 'assets/style.css')).mtime).not.toEqual(longAgo);
    expect(readFileSync(join(target, 'assets/app-new.js'), 'utf8')).toBe('new');
    expect(existsSync(join(target, 'assets/app-old.js'))).toBe(false);
    expect(existsSync(staging)).toBe(false);
  });

  it('leaves dist/ as it was when the build produced no entry page', () => {
    const target = tree('kept', { 'index.html': 'built before' });
    const staging = tree('broken', { 'assets/app.js': 'half' });
    const result = sync(staging, target);
    expect(result.status).toBe(1);
    expect(result.stderr).toContain('holds no index.html');
    expect(readFileSync(join(target, 'index.html'), 'utf8')).toBe('built before');
    expect(existsSync(join(target, 'assets'))).toBe(false);
  });
});

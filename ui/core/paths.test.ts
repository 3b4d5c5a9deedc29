import { describe, expect, it } from 'vitest';
import { basename, currentPlatform, dirname, extname, joinPath } from './paths';

describe('path functions', () => {
  it.each([
    ['C:\\docs\\a.md', 'C:/docs'],
    ['/a.md', '/'],
    ['a.md', '.'],
    ['', '.'],
    ['a/b/', 'a/b'],
  ])('dirname(%j) = %j', (path, expected) => expect(dirname(path)).toBe(expected));

  it.each([
    ['C:\\docs\\a.md', '.md', 'a'],
    ['a/b/', undefined, ''],
    ['.md', '.md', ''],
    ['x.md', '.txt', 'x.md'],
    ['dir/x.md', undefined, 'x.md'],
  ])('basename(%j, %j) = %j', (path, ext, expected) => expect(basename(path, ext)).toBe(expected));

  it.each([
    ['a.tar.gz', '.gz'],
    ['.gitignore', ''],
    ['name.', '.'],
    ['dir.d/file', ''],
    ['C:\\x\\y.PNG', '.PNG'],
  ])('extname(%j) = %j', (path, expected) => expect(extname(path)).toBe(expected));

  it.each([
    [['C:\\docs', 'img', 'a.png'], 'C:/docs/img/a.png'],
    [['/a/b', '../c'], '/a/c'],
    [['a', '../../b'], '../b'],
    [['', 'x'], 'x'],
    [['', '/x'], 'x'],
    [['/', ''], '/'],
    [[], ''],
    [['//srv/share', 'f'], '/srv/share/f'],
    [['a/./b', null, 'c/'], 'a/b/c'],
  ])('joinPath(%j) = %j', (parts, expected) => expect(joinPath(...parts)).toBe(expected));

  it.each([
    ['Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0) AppleWebKit/605.1.15', 'darwin'],
    ['Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 Edg/120.0', 'win32'],
    ['Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15', 'linux'],
  ])('currentPlatform(%j) = %j', (ua, expected) => expect(currentPlatform(ua)).toBe(expected));
});

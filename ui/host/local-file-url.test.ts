import { describe, expect, it } from 'vitest';
import { toLocalFileUrl } from './local-file-url';

// The same cases as the host's own encoder (tests/host/files/local_file_test.cpp): both sides must
// agree byte for byte, or an image would be looked for under another name.
const cases: [string, string][] = [
  ['/home/u/a.png', 'dreva-file://localhost/home/u/a.png'],
  ['/docs/my shot (2).png', 'dreva-file://localhost/docs/my%20shot%20%282%29.png'],
  ['/d/100%#?.png', 'dreva-file://localhost/d/100%25%23%3F.png'],
  ['/笔记/图.png', 'dreva-file://localhost/%E7%AC%94%E8%AE%B0/%E5%9B%BE.png'],
  ['/a\\b/c+d=e&f', 'dreva-file://localhost/a%5Cb/c%2Bd%3De%26f'],
  ['/folder/', 'dreva-file://localhost/folder/'],
];

describe('toLocalFileUrl', () => {
  it.each(cases)('%s', (path, url) => {
    expect(toLocalFileUrl(path)).toBe(url);
  });

  it('encodes the characters encodeURIComponent keeps, and emoji as UTF-8', () => {
    expect(toLocalFileUrl("/it's!*.png")).toBe('dreva-file://localhost/it%27s%21%2A.png');
    expect(toLocalFileUrl('/😀.png')).toBe('dreva-file://localhost/%F0%9F%98%80.png');
  });

  it('gives a base address under which relative paths resolve inside the folder', () => {
    const base = toLocalFileUrl('/my docs/笔记 #1') + '/';
    expect(new URL('img/a b.png', base).href).toBe(
      'dreva-file://localhost/my%20docs/%E7%AC%94%E8%AE%B0%20%231/img/a%20b.png',
    );
  });
});

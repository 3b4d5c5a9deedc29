import { describe, expect, it } from 'vitest';
import { imageLink, uploadingPlaceholder } from './image-link';

describe('imageLink', () => {
  it.each([
    ['x.png', 'assets/x-1.png', '![x.png](assets/x-1.png)'],
    ['a [b] c.png', 'https://i.x/a.png', '![a \\[b\\] c.png](https://i.x/a.png)'],
    ['back\\slash', 'https://i.x/a b (1).png', '![back\\\\slash](https://i.x/a%20b%20\\(1\\).png)'],
    ['two\nlines', 'img/<x>\t.png', '![two lines](img/\\<x\\>%09.png)'],
  ])('%j at %j', (msg, url, markdown) => {
    expect(imageLink(msg, url)).toBe(markdown);
  });

  it('escapes the name in the placeholder too', () => {
    expect(uploadingPlaceholder('a].png')).toBe('![Uploading a\\].png...]()');
  });
});

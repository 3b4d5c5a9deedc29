import { describe, expect, it } from 'vitest';
import { stripDataHash } from './mounted-block';

describe('the comparison form of a block', () => {
  // [name, HTML, comparison form]
  it.each([
    ['no attribute', ' <p>text</p>\n', '<p>text</p>'],
    ['the opening tag', '<p data-hash="a1">x</p>', '<p>x</p>'],
    ['nested blocks', '<ul data-hash="a">\n<li data-hash="b">x</li>\n</ul>', '<ul>\n<li>x</li>\n</ul>'],
    ['white space of any kind before it', '<p\t\n data-hash="a" class="c">x</p>', '<p class="c">x</p>'],
    ['one beside another', '<p data-hash="a" data-hash="b">x</p>', '<p>x</p>'],
    ['text with no white space before it', '<p>xdata-hash="a"</p>', '<p>xdata-hash="a"</p>'],
    ['an attribute never closed', '<p data-hash="a>x</p>', '<p data-hash="a>x</p>'],
    ['an unclosed one after a closed one', '<p data-hash="a"> data-hash="b</p>', '<p> data-hash="b</p>'],
    ['text right after a closing quote', '<p data-hash="a" data-hash="b"x data-hash="c">', '<px>'],
  ])('%s', (_name, html, stripped) => {
    expect(stripDataHash(html)).toBe(stripped);
  });
});

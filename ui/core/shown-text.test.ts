import { describe, expect, it } from 'vitest';
import { showDirectionalControls } from './shown-text';

describe('showDirectionalControls', () => {
  it.each([
    ['report\u202efdp.md', 'report\\u202Efdp.md'],
    ['\u202a\u202b\u202c\u202d', '\\u202A\\u202B\\u202C\\u202D'],
    ['\u2066a\u2067b\u2068c\u2069', '\\u2066a\\u2067b\\u2068c\\u2069'],
    ['\u200e\u200f\u061c', '\\u200E\\u200F\\u061C'],
    ['עברית and 中文 stay', 'עברית and 中文 stay'],
  ])('%j shows as %j', (name, shown) => {
    expect(showDirectionalControls(name)).toBe(shown);
  });
});

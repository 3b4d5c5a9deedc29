import { describe, expect, it } from 'vitest';
import { parseCodeInfo } from './code-info';
import { MAX_RANGE_LINE, parseLineSpec } from './line-spec';

describe('parseCodeInfo', () => {
  it.each([
    ['```ts{1,3-5}', 'ts', [1, 3, 4, 5], '', false, undefined],
    ['```sql title=query.sql {2}', 'sql', [2], 'query.sql', false, undefined],
    ['```js:collapsed-lines=20', 'js', [], '', true, 20],
    ['```go {7-5} :collapsed-lines', 'go', [5, 6, 7], '', true, undefined],
    ['```mermaid max-width=480', 'mermaid', [], '', false, undefined],
    ['```{1,3}', '', [1, 3], '', false, undefined],
    ['~~~py{2} {4,2} title="a &amp; \\*b" x', 'py', [2, 4], 'a & *b', false, undefined],
    ["   ```c title='x y' {9}", 'c', [9], 'x y', false, undefined],
    // Plain names and bare fences, the common case.
    ['~~~~  c++\t', 'c++', [], '', false, undefined],
    ['  ```Objective_C#.v-2', 'Objective_C#.v-2', [], '', false, undefined],
    ['```', '', [], '', false, undefined],
    ['```c\u00a0', 'c', [], '', false, undefined],
    [
      '```c {1-1000000000}',
      'c',
      Array.from({ length: MAX_RANGE_LINE }, (_, i) => i + 1),
      '',
      false,
      undefined,
    ],
  ])('reads %s', (line, lang, highlightLines, title, collapsedLines, collapsedMaxLines) => {
    expect(parseCodeInfo(line)).toEqual({
      lang,
      highlightLines,
      title,
      collapsedLines,
      ...(collapsedMaxLines === undefined ? {} : { collapsedMaxLines }),
    });
  });

  it.each([['``js'], ['    ```js'], ['```js `x`'], ['text']])('reads no fence in %s', (line) => {
    expect(parseCodeInfo(line)).toBeNull();
  });
});

describe('parseLineSpec', () => {
  it.each([
    ['3, 1,,1 ', [1, 3]],
    ['2-4,x,5-y,-3', [2, 3, 4]],
    ['20000', [20000]],
    ['9999-1000000000,5', [5, 9999, 10000]],
  ])('reads %s', (text, lines) => {
    expect(parseLineSpec(text)).toEqual(lines);
  });

  it('stays bounded when a long info string repeats a huge range', () => {
    expect(parseLineSpec(Array(50_000).fill('1-1000000000').join(','))).toHaveLength(MAX_RANGE_LINE);
  });
});

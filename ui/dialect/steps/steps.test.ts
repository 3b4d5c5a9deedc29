import { describe, expect, it } from 'vitest';
import { md, renderMarkdown } from '../testing/render';

describe('step list', () => {
  it('numbers its steps by position, whatever numbers they are written with', () => {
    expect(renderMarkdown(md('::: steps', '3. First', 'body', '7. **Second**', '1. ', ':::'))).toBe(
      '<div class="dreva-steps"><ol><li><p>First</p><p>body</p></li><li><p><strong>Second</strong></p></li><li></li></ol></div>\n',
    );
  });

  it('starts a step at a numbered line inside a fenced code block or an ordered list of a step', () => {
    const html = renderMarkdown(
      md('::: steps', '1. A', '```', '2. in code', '```', '1. B', '  2. list item', ':::'),
    );
    expect(html.match(/<li>/g)).toHaveLength(4);
  });

  it('becomes a note box without numbered lines', () => {
    expect(renderMarkdown(md('::: steps', '- a', ':::'))).toContain('dreva-alert--note');
  });
});

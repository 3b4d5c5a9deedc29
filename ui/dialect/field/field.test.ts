import { describe, expect, it } from 'vitest';
import { md, renderMarkdown } from '../testing/render';

describe('field', () => {
  it('renders name, tag, type, default and description', () => {
    expect(
      renderMarkdown(
        md('::: field user_id', '@type string', '@required', '@default 0', '', 'The `id`.', ':::'),
      ),
    ).toBe(
      '<div class="dreva-field dreva-field--required"><div class="dreva-field__head"><div class="dreva-field__meta">' +
        '<span class="dreva-field__name">user_id</span><span class="dreva-field__tag dreva-field__tag--required">Required</span></div>' +
        '<span class="dreva-field__type"><code>string</code></span></div>' +
        '<p class="dreva-field__default"><code>0</code></p>' +
        '<div class="dreva-field__description"><p>The <code>id</code>.</p></div></div>\n',
    );
  });

  it.each([
    [['@required', '@deprecated'], 'deprecated', 'Deprecated'],
    [['@optional'], 'optional', 'Optional'],
    [[], 'optional', 'Optional'],
  ])('directives %j give the status %s', (directives, status, tag) => {
    expect(renderMarkdown(md('::: field x', ...directives, ':::'))).toContain(
      `<div class="dreva-field dreva-field--${status}">`,
    );
    expect(renderMarkdown(md('::: field x', ...directives, ':::'))).toContain(`>${tag}</span>`);
  });

  it('reads a directive inside a fenced code block of its body', () => {
    const html = renderMarkdown(md('::: field x', '```', '  @type int', '```', ':::'));
    expect(html).toContain('<code>int</code>');
  });

  it.each([['::: field'], ['::: field a b']])('%j is no field but a note box', (opener) => {
    expect(renderMarkdown(md(opener, ':::'))).toContain('dreva-alert--note');
  });
});

describe('field group', () => {
  it('keeps only its fields', () => {
    const html = renderMarkdown(
      md(':::: field-group', '::: field a', ':::', 'dropped text', '::: field b', ':::', '::::'),
    );
    expect(html).toMatch(
      /^<div class="dreva-field-group"><div class="dreva-field [^]*<\/div><div class="dreva-field [^]*<\/div>\n$/,
    );
    expect(html).not.toContain('dropped');
  });

  it('is no group without fields: its lines are ordinary blocks', () => {
    expect(renderMarkdown(md(':::: field-group', 'text', '::::'))).toBe(
      '<p>:::: field-group\ntext\n::::</p>\n',
    );
  });

  // Each failed group used to be parsed again inside every group around it: 2^n work.
  it.each([
    ['no field at all', ':::: field-group\n'.repeat(3000) + 'x', 0, 0],
    ['a field in the innermost group', ':::: field-group\n'.repeat(22) + '::: field a\n:::', 1, 1],
    [
      'closed groups around one field',
      ':::: field-group\n'.repeat(22) + '::: field a\n:::\n' + '::::\n'.repeat(22),
      1,
      1,
    ],
  ])('nested openers, %s', (_, markdown, groups, fields) => {
    const html = renderMarkdown(markdown);
    expect(html.split('class="dreva-field-group"').length - 1).toBe(groups);
    expect(html.split('class="dreva-field ').length - 1).toBe(fields);
  });
});

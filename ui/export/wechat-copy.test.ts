// @vitest-environment happy-dom
import { beforeEach, describe, expect, it } from 'vitest';
import { NO_PREVIEW_MESSAGE } from './export-document';
import { copyToWechat } from './wechat-copy';

const PREVIEW = `<div id="dreva-root" class="dreva-theme-default dreva-dark"><div class="dreva-preview">
<div class="dreva-render" data-x="1"><h2 id="h" class="t" data-dreva-line="3" title="kept">Title</h2>
<div class="dreva-code-block"><div class="dreva-code-block__panel"><div class="dreva-code-block__header">js
<button class="dreva-copy-code-button">copy</button></div><pre><code data-dreva-code class="hljs"><span class="dreva-code-block__line">if (a)</span><span class="dreva-code-block__line">\tgo(  b)</span></code></pre>
<button class="dreva-code-block__expand">more</button></div></div>
<p>Use <code>a  b</code> <a href="https://x.example" class="l" target="_blank">link</a></p>
<ul><li><input type="checkbox" checked> done</li><li><input type="checkbox"> open</li></ul>
<p><img src="assets/a.png" width="900" height="20" style="width: 900px"><img src="dreva-file://localhost/b.png"><img src="https://img.example/c.png"></p>
<table><tr><td colspan="2" rowspan="1" onclick="x()">cell</td></tr></table>
<script>bad()</script><iframe></iframe><svg viewBox="0 0 1 1" class="s"><path d="M0 0"/></svg>
</div></div></div>`;

let copied: { html: string; text: string } | null;
const write = async (html: string, text: string) => {
  copied = { html, text };
};
const pasted = () => {
  const holder = document.createElement('div');
  holder.innerHTML = copied!.html;
  return holder.firstElementChild as HTMLElement;
};

beforeEach(() => {
  document.body.innerHTML = PREVIEW;
  copied = null;
});

describe('copyToWechat', () => {
  it('puts one section of kept attributes on the clipboard and counts the local images', async () => {
    await expect(copyToWechat(write)).resolves.toEqual({ localImageCount: 2 });
    const section = pasted();
    expect(section.localName).toBe('section');
    expect(section.getAttribute('style')).toMatch(
      /^max-width:100%;margin:0 auto;padding:0;box-sizing:border-box;word-wrap:break-word/,
    );
    const names = new Set(Array.from(section.querySelectorAll('*')).flatMap((el) => el.getAttributeNames()));
    expect(
      [...names].every((n) => ['style', 'src', 'href', 'alt', 'title', 'colspan', 'rowspan'].includes(n)),
    ).toBe(true);
    expect(section.querySelector('h2')!.getAttribute('title')).toBe('kept');
    expect(section.querySelector('a')!.getAttribute('href')).toBe('https://x.example');
    expect(section.querySelector('td')!.getAttribute('colspan')).toBe('2');
    expect(section.querySelectorAll('button, script, iframe')).toHaveLength(0);
    expect(section.querySelector('svg')).not.toBeNull();
  });

  it('keeps code lines, blanks and tabs, and turns checkboxes into glyphs', async () => {
    await copyToWechat(write);
    const section = pasted();
    const nb = '\u00a0';
    expect(section.querySelector('pre code')!.textContent).toBe(`if${nb}(a)\n${nb.repeat(4)}go(${nb}${nb}b)`);
    expect(section.querySelector('p code')!.textContent).toBe(`a${nb}${nb}b`);
    expect(Array.from(section.querySelectorAll('li')).map((li) => li.textContent)).toEqual([
      '\u2611 done',
      '\u2610 open',
    ]);
    expect(copied!.text).toContain('Title');
  });

  it('makes every image a centred block held to the column and every table fixed', async () => {
    await copyToWechat(write);
    const section = pasted();
    for (const img of Array.from(section.querySelectorAll('img'))) {
      expect(img.hasAttribute('width') || img.hasAttribute('height')).toBe(false);
      expect(img.style.width).toBe('');
      expect([img.style.maxWidth, img.style.display, img.style.height]).toEqual(['100%', 'block', 'auto']);
    }
    const table = section.querySelector('table')!;
    expect([table.style.tableLayout, table.style.width]).toEqual(['fixed', '100%']);
    expect(section.querySelector('pre')!.style.whiteSpace).toBe('pre-wrap');
  });

  it('leaves the page as it was, also when the clipboard refuses', async () => {
    const before = document.body.innerHTML;
    await expect(copyToWechat(() => Promise.reject(new Error('NotAllowedError: denied')))).rejects.toThrow(
      'denied',
    );
    expect(document.body.innerHTML).toBe(before);
    document.body.innerHTML = '<div id="dreva-root"></div>';
    await expect(copyToWechat(write)).rejects.toThrow(NO_PREVIEW_MESSAGE);
    expect(document.body.children).toHaveLength(1);
  });
});

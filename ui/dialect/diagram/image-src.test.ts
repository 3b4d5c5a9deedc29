import { describe, expect, it, vi } from 'vitest';
import { base64UrlDecode } from '../common/base64url';
import { DEFAULT_ECHARTS_API_HOST, DEFAULT_MERMAID_API_HOST } from '../common/image-services';
import { buildEchartsImageSrc, renderEchartsBlock } from './echarts';
import { buildMermaidImageSrc, renderMermaidBlock } from './mermaid';
import { renderMarkdown } from '../testing/render';

const HOST = 'https://img.test';

describe('buildMermaidImageSrc', () => {
  it('puts the base64url JSON of code and the default theme after /svg/', () => {
    const src = buildMermaidImageSrc('  graph TD; A-->B \n', { apiHost: HOST });
    expect(src.startsWith(`${HOST}/svg/`)).toBe(true);
    expect(base64UrlDecode(src.slice(`${HOST}/svg/`.length))).toBe(
      '{"code":"graph TD; A-->B","mermaid":{"theme":"default"}}',
    );
    expect(buildMermaidImageSrc('graph TD', { apiHost: HOST, theme: 'dark' }).endsWith('?theme=dark')).toBe(
      true,
    );
  });

  it.each([
    ['the call', { apiHost: HOST }, { mermaidApiHost: 'https://cfg.test' }, HOST],
    ['the options', {}, { mermaidApiHost: 'https://cfg.test' }, 'https://cfg.test'],
    ['the default', { apiHost: null }, {}, DEFAULT_MERMAID_API_HOST],
    ['nobody (false)', {}, { mermaidApiHost: false as const }, ''],
    ['nobody (empty)', { apiHost: '' }, { mermaidApiHost: HOST }, ''],
  ])('takes the host from %s', (_, options, cfg, host) => {
    const src = buildMermaidImageSrc('a', options, cfg);
    expect(host === '' ? src : src.split('/svg/')[0]).toBe(host);
  });

  it('gives no address for an empty diagram', () => {
    expect(buildMermaidImageSrc(' \n ', { apiHost: HOST })).toBe('');
  });
});

describe('buildEchartsImageSrc', () => {
  const payload = (src: string) => JSON.parse(decodeURIComponent(src.split('?data=')[1]));

  it('writes size, options and the dark theme last, percent-encoded after ?data=', () => {
    const src = buildEchartsImageSrc("{title: {text: 'A&B'}}", { apiHost: HOST, theme: 'dark' });
    expect(src.startsWith(`${HOST}?data=%7B%22width%22%3A600`)).toBe(true);
    expect(Object.keys(payload(src))).toEqual(['width', 'height', 'options', 'theme']);
    expect(payload(src)).toEqual({
      width: 600,
      height: 400,
      options: { title: { text: 'A&B' } },
      theme: 'dark',
    });
  });

  it('takes the size from the call, then the options; an empty body still gets an address', () => {
    const src = buildEchartsImageSrc('', { height: 90 }, { echartsWidth: 300, echartsHeight: 200 });
    expect(src.startsWith(`${DEFAULT_ECHARTS_API_HOST}?data=`)).toBe(true);
    expect(payload(src)).toEqual({ width: 300, height: 90, options: {} });
    expect(buildEchartsImageSrc('{}', {}, { echartsApiHost: false })).toBe('');
  });

  it('does not throw on a lone surrogate in the chart text', () => {
    expect(payload(buildEchartsImageSrc("{t: '\ud800'}", { apiHost: HOST })).options.t).toBe('\ud800');
  });
});

describe('diagram placeholders', () => {
  it('renders a Mermaid figure whose data-mermaid decodes to the trimmed source', () => {
    const html = renderMermaidBlock(' graph TD\n  A-->B \n', { apiHost: false }, ' data-hash="h"');
    const data = /data-mermaid="([^"]*)"/.exec(html)?.[1] ?? '';
    expect(html).toBe(
      `<figure data-type="mermaid" class="dreva-mermaid-block" data-hash="h"><img class="dreva-mermaid__img" data-mermaid="${data}" style="max-width: 100%" alt="" loading="lazy" /></figure>`,
    );
    expect(base64UrlDecode(data)).toBe('graph TD\n  A-->B');
  });

  it('renders a chart block with its src when a host is on', () => {
    const html = renderEchartsBlock(' {} ', { apiHost: HOST });
    expect(html).toBe(
      `<div data-type="echarts" class="dreva-echarts-block"><img class="dreva-echarts__img" data-echarts="e30" style="max-width: 100%" src="${buildEchartsImageSrc('{}', { apiHost: HOST })}" alt="" loading="lazy" /></div>`,
    );
  });
});

describe('a build that names no image service', () => {
  it.each([
    ['a math block', '$$\nx^2 < y\n$$', 'alt="x^2 &lt; y"'],
    ['inline math', 'a $x^2$ b', 'alt="x^2"'],
    ['a diagram', '```mermaid\nA --> B\n```', 'alt="A --&gt; B"'],
    ['a chart', '```echarts\n{a: 1}\n```', 'alt="{a: 1}"'],
  ])('writes no remote address for %s and shows its source', async (_, markdown, alt) => {
    vi.resetModules();
    for (const name of ['MATH', 'MERMAID', 'ECHARTS']) vi.stubEnv(`VITE_DREVA_${name}_API_HOST`, '');
    try {
      const { renderMarkdown } = await import('../testing/render');
      const html = renderMarkdown(markdown, { syntaxOptions: { code: { enhanced: true } } });
      expect(html).not.toContain('src=');
      expect(html).toContain(alt);
    } finally {
      vi.unstubAllEnvs();
      vi.resetModules();
    }
  });
});

describe('chart options nested deeper than any stack lets JSON.stringify write', () => {
  const depth = 100_000;
  it.each([
    ['JSON arrays', '['.repeat(depth) + ']'.repeat(depth)],
    ['relaxed objects', '{a:'.repeat(depth) + '1' + '}'.repeat(depth)],
  ])('render %s as the source in a code block', (_, body) => {
    expect(renderEchartsBlock(body, { apiHost: HOST }, ' data-hash="h"')).toBe(
      `<pre data-hash="h"><code class="language-echarts">${body}\n</code></pre>`,
    );
    const html = renderMarkdown('```echarts\n' + body + '\n```', {
      syntaxOptions: { code: { enhanced: true, echartsApiHost: HOST } },
    });
    expect(html).toMatch(/^<pre[^>]*><code class="language-echarts">[[{]/);
  });
});

import { describe, expect, it } from 'vitest';
import { createNode } from '../../markdown/ast';
import type { RenderContext } from '../../markdown/parser';
import { ParserStore } from '../../markdown/parser-store';
import { base64UrlDecode } from '../common/base64url';
import { DEFAULT_ECHARTS_API_HOST, DEFAULT_MERMAID_API_HOST } from '../common/image-services';
import { DiagramCodeParser } from './diagram-code';

const context = (isDark: boolean): RenderContext => ({
  store: new ParserStore(),
  isDark,
  renderInline: () => '',
  renderBlock: () => '',
});
const codeNode = (lang: string, value: string, props: Record<string, unknown> = {}) =>
  createNode('code', 3, value, undefined, { id: 'h_1', lang, ...props });

const parser = (options: Record<string, unknown>) => {
  const p = new DiagramCodeParser();
  p.setOptions(options);
  return p;
};

describe('DiagramCodeParser.render', () => {
  it.each(['mermaid', 'graph', 'MerMaid'])(
    'draws %s as a Mermaid placeholder without src when hosts are off',
    (lang) => {
      const html = parser({ mermaidApiHost: false, sourceLineMap: true }).render(
        codeNode(lang, ' A-->B \n'),
        context(false),
      );
      expect(html).toMatch(
        /^<figure data-type="mermaid" class="dreva-mermaid-block" data-hash="h_1"><img class="dreva-mermaid__img" data-mermaid="[A-Za-z0-9_-]+" style="max-width: 100%" alt="" loading="lazy" \/><\/figure>$/,
      );
      expect(base64UrlDecode(/data-mermaid="([^"]*)"/.exec(html)?.[1] ?? '')).toBe('A-->B');
    },
  );

  it('points at the default services when no host is set, dark when the context is', () => {
    const mermaid = parser({}).render(codeNode('mermaid', 'A'), context(true));
    expect(mermaid).toContain(`src="${DEFAULT_MERMAID_API_HOST}/svg/`);
    expect(mermaid).toContain('?theme=dark"');
    const chart = parser({}).render(codeNode('echarts', ''), context(true));
    const src = /src="([^"]*)"/.exec(chart)?.[1] ?? '';
    expect(src.startsWith(`${DEFAULT_ECHARTS_API_HOST}?data=`)).toBe(true);
    expect(JSON.parse(decodeURIComponent(src.split('?data=')[1]))).toEqual({
      width: 600,
      height: 400,
      options: {},
      theme: 'dark',
    });
  });

  it('reads the chart size from the code options and escapes the max width', () => {
    const html = parser({ echartsApiHost: 'https://c.test', echartsWidth: 800 }).render(
      codeNode('echarts', '{a: 1}', { maxWidth: '480px"><b' }),
      context(false),
    );
    expect(
      html.startsWith(
        '<div data-type="echarts" class="dreva-echarts-block" style="max-width:480px&quot;&gt;&lt;b">',
      ),
    ).toBe(true);
    expect(html).toContain(
      'src="https://c.test?data=%7B%22width%22%3A800%2C%22height%22%3A400%2C%22options%22%3A%7B%22a%22%3A1%7D%7D"',
    );
    expect(base64UrlDecode(/data-echarts="([^"]*)"/.exec(html)?.[1] ?? '')).toBe('{a: 1}');
  });

  it('renders nothing for other languages', () => {
    expect(parser({}).render(codeNode('js', 'x'), context(false))).toBe('');
  });
});

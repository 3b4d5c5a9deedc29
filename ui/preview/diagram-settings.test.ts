// @vitest-environment happy-dom
import { describe, expect, it, vi } from 'vitest';
import { diagramSourceWithoutHandlers } from './diagram-settings';
import { GraphHydrator } from './graph-hydrator';

const b64 = (t: string) => Buffer.from(t, 'utf8').toString('base64url');
const codec = {
  base64UrlDecode: (t: string) => Buffer.from(t, 'base64url').toString('utf8'),
  parseChartOptions: () => ({}),
};
const settle = async () => {
  for (let i = 0; i < 10; i++) await new Promise((r) => setTimeout(r, 0));
};

// What a diagram engine with unlocked settings could hand back.
const HOSTILE_SVG =
  '<svg onload="alert(1)"><script>alert(1)</script><foreignObject><form action="about:blank">' +
  '<button formaction="javascript:alert(1)">go</button></form><noscript>x</noscript></foreignObject>' +
  '<a href="javascript:alert(1)"><text>label</text></a></svg>';

describe('diagrams from documents', () => {
  it('run with the document-facing settings locked and enter the page sanitised', async () => {
    document.body.innerHTML = `<div class="dreva-render"><img class="dreva-mermaid__img" data-mermaid="${b64('graph TD')}"></div>`;
    const mount = document.querySelector<HTMLElement>('.dreva-render')!;
    const engine = { initialize: vi.fn(), render: vi.fn(async () => ({ svg: HOSTILE_SVG })) };
    const hydrator = new GraphHydrator(mount, codec);
    hydrator.setEngines({ mermaid: engine });
    hydrator.hydrate(false);
    await settle();

    expect(engine.initialize.mock.calls[0][0]).toMatchObject({ securityLevel: 'strict', startOnLoad: false });
    expect(engine.initialize.mock.calls[0][0].secure).toEqual(
      expect.arrayContaining(['secure', 'securityLevel', 'dompurifyConfig', 'themeCSS', 'htmlLabels']),
    );
    const drawn = mount.querySelector('.dreva-mermaid__svg')!;
    expect(drawn.querySelector('svg text')?.textContent).toBe('label');
    expect(drawn.querySelectorAll('script, form, button, noscript')).toHaveLength(0);
    expect(drawn.querySelector('svg')!.getAttribute('onload')).toBeNull();
    expect(drawn.querySelector('a')!.hasAttribute('href')).toBe(false);
  });
});

describe('diagramSourceWithoutHandlers', () => {
  it.each([
    ['graph TD\n  A["<img src=x onerror=alert(1)>"] --> B', 'graph TD\n  A["<img src=x>"] --> B'],
    ['graph TD\n  A -->|<b ONCLICK="x" class=c>t</b>| B', 'graph TD\n  A -->|<b class=c>t</b>| B'],
    ['sequenceDiagram\n  A->>B: <svg/onload=alert(1)>', 'sequenceDiagram\n  A->>B: <svg>'],
    // Everything else stays byte for byte: arrows, comparisons, unclosed tags, an "on" in text.
    [
      'graph LR\n  a < b --> c>d\n  x --> once["<br>on=1 <img src"]',
      'graph LR\n  a < b --> c>d\n  x --> once["<br>on=1 <img src"]',
    ],
    ['graph LR\n  A --> B', 'graph LR\n  A --> B'],
  ])('%j', (source, expected) => {
    expect(diagramSourceWithoutHandlers(source)).toBe(expected);
  });
});

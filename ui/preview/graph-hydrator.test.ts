// @vitest-environment happy-dom
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { GRAPH_CACHE_LIMIT } from './graph-cache';
import {
  GraphHydrator,
  MATH_DRAW_AT_ONCE,
  MATH_FIRST_PART,
  MATH_SLICE_MS,
  type PlaceholderCodec,
} from './graph-hydrator';

const codec: PlaceholderCodec = {
  base64UrlDecode: (t) => Buffer.from(t, 'base64url').toString('utf8'),
  parseChartOptions: (t) => {
    try {
      return JSON.parse(t);
    } catch {
      return {};
    }
  },
};
const b64 = (t: string) => Buffer.from(t, 'utf8').toString('base64url');
const math = (tex: string, inline = true) =>
  `<img class="dreva-math-latex" data-latex="${tex}" data-inline="${inline}">`;
const mermaid = (src: string) =>
  `<figure><img class="dreva-mermaid__img" data-mermaid="${b64(src)}"></figure>`;
const chart = (text: string) => `<div><img class="dreva-echarts__img" data-echarts="${b64(text)}"></div>`;

// Lets loads, continuations and the diagram queue settle.
const settle = async () => {
  for (let i = 0; i < 10; i++) await new Promise((r) => setTimeout(r, 0));
};

function fakeEngines() {
  const renderToString = vi.fn((tex: string) => `<span class="katex">${tex}</span>`);
  const charts: Array<{ el: HTMLElement; theme?: string; option?: any; disposed: boolean }> = [];
  const echarts = {
    init: vi.fn((el: HTMLElement, theme?: string) => {
      const c = { el, theme, option: undefined as any, disposed: false };
      charts.push(c);
      return { setOption: (o: unknown) => (c.option = o), dispose: () => (c.disposed = true) };
    }),
  };
  const themes: string[] = [];
  let release: (() => void) | null = null;
  const mermaidEngine = {
    initialize: vi.fn((cfg: { theme: string }) => themes.push(cfg.theme)),
    render: vi.fn(async (_id: string, src: string) => {
      if (src === 'hold' && !release) await new Promise<void>((r) => (release = r));
      if (src === 'bad') throw new Error('parse error');
      return { svg: `<svg><text>${src}</text></svg>` };
    }),
  };
  return { renderToString, echarts, charts, mermaidEngine, themes, release: () => release?.() };
}

let mount: HTMLElement;
beforeEach(() => {
  document.body.innerHTML = '<div class="dreva-render"></div>';
  mount = document.querySelector('.dreva-render') as HTMLElement;
});

describe('GraphHydrator', () => {
  it('renders ten identical formulas with one engine call, after the render call returned', async () => {
    const f = fakeEngines();
    mount.innerHTML = `<p>${math('x^2').repeat(10)}</p>${math('y', false)}`;
    const h = new GraphHydrator(mount, codec);
    h.setEngines({ math: { renderToString: f.renderToString } });
    h.hydrate(false);
    expect(mount.querySelectorAll('img').length).toBe(11);
    await settle();
    expect(f.renderToString).toHaveBeenCalledTimes(2);
    expect(mount.querySelectorAll('span.dreva-math-latex[data-dreva-hydrated="math"]').length).toBe(10);
    const block = mount.querySelector('div.dreva-math-latex')!;
    expect(block.getAttribute('data-inline')).toBe('false');
    expect(f.renderToString).toHaveBeenCalledWith('y', {
      displayMode: true,
      throwOnError: false,
      trust: false,
    });
  });

  it('typesets again only the formulas an update changed, past the cache of rendered output', async () => {
    const f = fakeEngines();
    const formulas = (edited: number) =>
      Array.from({ length: 2 * GRAPH_CACHE_LIMIT }, (_, i) => math(i === edited ? 'y' : `x_${i}`)).join('');
    mount.innerHTML = `<p>${formulas(-1)}</p>`;
    const h = new GraphHydrator(mount, codec);
    h.setEngines({ math: { renderToString: f.renderToString } });
    h.hydrate(false);
    await settle();
    expect(f.renderToString).toHaveBeenCalledTimes(2 * GRAPH_CACHE_LIMIT);
    // The paragraph comes back from an edit with one formula changed, as fresh placeholders.
    const old = mount.querySelector('p')!;
    h.noteDrawings([old]);
    old.outerHTML = `<p>${formulas(7)}</p>`;
    const added = [mount.querySelector('p')!];
    h.hydrate(false, added);
    await settle();
    expect(f.renderToString).toHaveBeenCalledTimes(2 * GRAPH_CACHE_LIMIT + 1);
    expect(f.renderToString).toHaveBeenLastCalledWith('y', expect.anything());
    const drawn = Array.from(mount.querySelectorAll('[data-dreva-hydrated="math"]'));
    expect(drawn.map((el) => el.getAttribute('data-latex'))).toEqual(
      Array.from({ length: 2 * GRAPH_CACHE_LIMIT }, (_, i) => (i === 7 ? 'y' : `x_${i}`)),
    );
  });

  it('typesets many formulas in slices, the page getting a turn between them, and puts them in at once', async () => {
    let clock = 0;
    vi.spyOn(performance, 'now').mockImplementation(() => clock);
    const renderToString = vi.fn((tex: string) => {
      clock += MATH_SLICE_MS / 4;
      return tex;
    });
    mount.innerHTML = `<p>${Array.from({ length: 40 }, (_, i) => math(`x_${i}`)).join('')}</p>`;
    const h = new GraphHydrator(mount, codec);
    h.setEngines({ math: { renderToString } });
    h.hydrate(false);
    await Promise.resolve();
    await Promise.resolve();
    expect(renderToString.mock.calls.length).toBeGreaterThan(0);
    expect(renderToString.mock.calls.length).toBeLessThanOrEqual(5);
    expect(mount.querySelectorAll('img').length).toBe(40);
    await settle();
    await settle();
    expect(mount.querySelectorAll('[data-dreva-hydrated="math"]').length).toBe(40);
    vi.restoreAllMocks();
  });

  it('puts thousands of formulas in in parts, in page order, after the fonts they asked for', async () => {
    const f = fakeEngines();
    // Frames run when the test says; every part takes no time, so the next one is twice as large.
    const frames: FrameRequestCallback[] = [];
    vi.stubGlobal('requestAnimationFrame', (run: FrameRequestCallback) => frames.push(run));
    vi.spyOn(performance, 'now').mockReturnValue(0);
    let fontsLoaded = () => {};
    const fonts = { status: 'loading', ready: new Promise<void>((r) => (fontsLoaded = r)) };
    Object.defineProperty(document, 'fonts', { value: fonts, configurable: true });
    const frame = async () => {
      for (const run of frames.splice(0)) run(0);
      await settle();
    };
    const total = MATH_DRAW_AT_ONCE + 1;
    mount.innerHTML = `<p>${Array.from({ length: total }, (_, i) => math(`x_${i}`)).join('')}</p>`;
    const h = new GraphHydrator(mount, codec);
    h.setEngines({ math: { renderToString: f.renderToString } });
    h.hydrate(false);
    await settle();
    const drawn = () => Array.from(mount.querySelectorAll('[data-dreva-hydrated="math"]'));
    expect(f.renderToString).toHaveBeenCalledTimes(total);
    expect(drawn().map((el) => el.getAttribute('data-latex'))).toEqual(
      Array.from({ length: MATH_FIRST_PART }, (_, i) => `x_${i}`),
    );
    // The fonts the first part asked for come in before the next part.
    await frame();
    expect(drawn().length).toBe(MATH_FIRST_PART);
    fonts.status = 'loaded';
    fontsLoaded();
    await settle();
    await frame();
    expect(drawn().length).toBe(3 * MATH_FIRST_PART);
    // A render in between: its hydration draws the rest too, though they lie outside what it put in.
    h.invalidate();
    await frame();
    expect(drawn().length).toBe(3 * MATH_FIRST_PART);
    mount.insertAdjacentHTML('beforeend', `<p>${math('y')}</p>`);
    h.hydrate(false, [mount.lastElementChild!]);
    await settle();
    expect(drawn().length).toBe(total + 1);
    expect(mount.querySelectorAll('img').length).toBe(0);
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
    Reflect.deleteProperty(document, 'fonts');
  });

  it('loads an engine only once a placeholder of its kind waits, and only once', async () => {
    const loader = vi.fn(async () => ({ default: { renderToString: () => 'm' } }));
    const h = new GraphHydrator(mount, codec);
    h.setEngines({ math: loader });
    mount.innerHTML = '<p>no math</p>';
    h.hydrate(false);
    await settle();
    expect(loader).not.toHaveBeenCalled();
    mount.innerHTML = math('a');
    h.hydrate(false);
    mount.insertAdjacentHTML('beforeend', math('b'));
    h.hydrate(false);
    await settle();
    expect(loader).toHaveBeenCalledTimes(1);
    expect(mount.querySelectorAll('[data-dreva-hydrated="math"]').length).toBe(2);
  });

  it.each([
    ['a loader that throws', { math: () => Promise.reject(new Error('offline')) }, 'dreva-math-latex', 'x+1'],
    ['a module without the function', { mermaid: { nothing: true } }, 'dreva-mermaid__img', 'graph TD'],
    ['a missing global', { echarts: 'global' as const }, 'dreva-echarts__img', '{"a":1}'],
  ])('falls back to the source after %s', async (_name, engines, cls, text) => {
    mount.innerHTML = math('x+1') + mermaid('graph TD') + chart('{"a":1}');
    const h = new GraphHydrator(mount, codec);
    h.setEngines(engines as never);
    h.hydrate(false);
    await settle();
    const pre = mount.querySelector(`pre.${cls}.dreva-graph-fallback`)!;
    expect(pre.textContent).toBe(text);
    expect(pre.getAttribute('data-dreva-hydrated')).toBe('failed');
    // A later hydration falls back again without a second load.
    mount.insertAdjacentHTML('beforeend', math('x+1') + mermaid('graph TD') + chart('{"a":1}'));
    h.hydrate(false);
    await settle();
    expect(mount.querySelectorAll(`pre.${cls}`).length).toBe(2);
  });

  it('draws charts 400 px high, without animation, with rich-text tooltips, and redraws them dark', async () => {
    const f = fakeEngines();
    mount.innerHTML =
      chart('{"tooltip":{"formatter":"<img src=x onerror=alert(1)>"},"series":[]}') + chart('not json');
    const h = new GraphHydrator(mount, codec);
    h.setEngines({ echarts: f.echarts });
    h.hydrate(false);
    await settle();
    const [first, second] = f.charts;
    expect(first.el.getAttribute('style')).toBe('width:100%;max-width:100%;height:400px');
    expect(first.option).toMatchObject({ animation: false, tooltip: { renderMode: 'richText' } });
    expect(second.option).toEqual({ animation: false });
    h.retheme(true);
    await settle();
    expect(first.disposed && second.disposed).toBe(true);
    expect(f.charts.slice(2).map((c) => c.theme)).toEqual(['dark', 'dark']);
    expect(mount.querySelectorAll('.dreva-echarts__canvas').length).toBe(2);
  });

  it('disposes charts whose block left the mount', async () => {
    const f = fakeEngines();
    mount.innerHTML = chart('{}');
    const h = new GraphHydrator(mount, codec);
    h.setEngines({ echarts: f.echarts });
    h.hydrate(false);
    await settle();
    mount.innerHTML = '<p>gone</p>';
    h.hydrate(false);
    expect(f.charts[0].disposed).toBe(true);
  });

  it('draws diagrams one at a time, skips replaced placeholders, and falls back per diagram', async () => {
    const f = fakeEngines();
    mount.innerHTML = mermaid('hold') + mermaid('bad') + mermaid('graph LR');
    const h = new GraphHydrator(mount, codec);
    h.setEngines({ mermaid: f.mermaidEngine });
    h.hydrate(false);
    await settle();
    expect(f.mermaidEngine.render).toHaveBeenCalledTimes(1);
    // The third diagram's block is re-rendered meanwhile: its old placeholder leaves the page.
    const third = mount.querySelectorAll('figure')[2];
    third.outerHTML = mermaid('graph RL');
    h.hydrate(false);
    f.release();
    await settle();
    const renderedSources = f.mermaidEngine.render.mock.calls.map((c) => c[1]);
    expect(renderedSources).toEqual(['hold', 'bad', 'graph RL']);
    expect(mount.querySelector('pre.dreva-mermaid__img')?.textContent).toBe('bad');
    expect(mount.querySelectorAll('.dreva-mermaid__svg').length).toBe(2);
    const ids = f.mermaidEngine.render.mock.calls.map((c) => c[0]);
    expect(new Set(ids).size).toBe(3);
  });

  it('redraws diagrams with the dark theme, keeps fallbacks, and drops results of the old mode', async () => {
    const f = fakeEngines();
    mount.innerHTML = mermaid('hold') + mermaid('bad') + mermaid('');
    const h = new GraphHydrator(mount, codec);
    h.setEngines({ mermaid: f.mermaidEngine });
    h.hydrate(false);
    await settle();
    h.retheme(true);
    f.release();
    await settle();
    expect(f.themes).toEqual(['default', 'dark', 'dark']);
    expect(mount.querySelectorAll('.dreva-mermaid__svg').length).toBe(1);
    expect(mount.querySelector('img[data-dreva-hydrated="failed"]')).not.toBeNull();
  });

  it('keeps an edited diagram or chart drawn until its new drawing replaces it', async () => {
    const f = fakeEngines();
    mount.innerHTML = mermaid('graph LR') + chart('{"a":1}') + mermaid('x');
    const h = new GraphHydrator(mount, codec);
    h.setEngines({ mermaid: f.mermaidEngine, echarts: f.echarts });
    h.hydrate(false);
    await settle();
    const [oldSvg] = mount.querySelectorAll('.dreva-mermaid__svg');
    // A render replaces the first two blocks with the edited sources.
    h.noteDrawings();
    const [diagram, plot] = Array.from(mount.children);
    diagram.outerHTML = mermaid('hold');
    plot.outerHTML = chart('{"a":2}');
    h.hydrate(false);
    expect(mount.querySelector('.dreva-mermaid__svg')).toBe(oldSvg);
    expect(oldSvg.getAttribute('data-mermaid')).toBe(b64('hold'));
    await settle();
    expect(f.charts.map((c) => [c.option.a, c.disposed])).toEqual([
      [1, true],
      [2, false],
    ]);
    f.release();
    await settle();
    expect(Array.from(mount.querySelectorAll('.dreva-mermaid__svg'), (el) => el.textContent)).toEqual([
      'hold',
      'x',
    ]);
    // A diagram emptied or added draws nothing in its place.
    h.noteDrawings();
    mount.firstElementChild!.outerHTML = mermaid(' ');
    h.hydrate(false);
    await settle();
    expect(mount.querySelector('img[data-dreva-hydrated="failed"]')).not.toBeNull();
  });

  it('drops old engines after setEngines and loads the new ones', async () => {
    mount.innerHTML = math('a');
    const h = new GraphHydrator(mount, codec);
    let releaseOld: (v: unknown) => void = () => undefined;
    h.setEngines({ math: () => new Promise((r) => (releaseOld = r)) });
    h.hydrate(false);
    h.setEngines({ math: { renderToString: () => 'new' } });
    h.hydrate(false);
    releaseOld({ renderToString: () => 'old' });
    await settle();
    expect(mount.querySelector('.dreva-math-latex')!.innerHTML).toBe('new');
  });
});

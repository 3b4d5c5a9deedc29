// The computed-style table of the kitchen: stages that put the page in a state, each with the
// values the stylesheet must produce there. It runs inside the page, in headless Chromium and in
// the real program's WebKitGTK view alike; the driver sets the window width a stage asks for.
import { hex, mix, parseComputed, type Rgba, sameColour, show } from '../../lib/colour.mjs';
import type { Kitchen } from './kitchen';

type Want = string | RegExp | Rgba;

/** One expected value: what to read and what it must be. */
interface Row {
  name: string;
  read: () => string | Promise<string>;
  want: Want;
}

/** A state of the page and the rows that hold in it. */
interface Stage {
  name: string;
  /** Window width in CSS pixels the stage needs, when it depends on one. */
  width?: number;
  setup?: (k: Kitchen) => Promise<void> | void;
  rows: (k: Kitchen) => Row[];
}

const $ = (selector: string, from: ParentNode = document): Element => {
  const found = from.querySelector(selector);
  if (!found) throw new Error(`no element ${selector}`);
  return found;
};
const css = (selector: string, prop: string, pseudo?: string): (() => string) => {
  return () => getComputedStyle($(selector), pseudo ?? null).getPropertyValue(prop);
};
/** The unprefixed property where the engine has it, else the prefixed one. */
const either = (selector: string, prop: string, pseudo?: string): (() => string) => {
  return () => {
    const style = getComputedStyle($(selector), pseudo ?? null);
    return style.getPropertyValue(prop) || style.getPropertyValue(`-webkit-${prop}`);
  };
};
const row = (name: string, read: Row['read'], want: Want): Row => ({ name, read, want });
const frame = () => new Promise<void>((r) => requestAnimationFrame(() => r()));
async function until(test: () => boolean): Promise<void> {
  while (!test()) await frame();
}
/** Waits for running transitions to end, so computed values are the end values. */
const settle = () => until(() => !document.getAnimations().some((a) => a instanceof CSSTransition));

/** The running animations of an element as "name duration" texts. */
function animations(selector: string): () => string {
  return () =>
    $(selector)
      .getAnimations()
      .map((a) => `${(a as CSSAnimation).animationName} ${Number(a.effect?.getTiming().duration)}`)
      .join(', ');
}

/** Number of grid columns of the element's template. */
const tracks = (selector: string) => () =>
  String(getComputedStyle($(selector)).gridTemplateColumns.split(' ').filter(Boolean).length);

const LIGHT = { bg: hex('#fafaf8'), elevated: hex('#fff'), text3: hex('#0c1c258f') };
const DARK = { bg: hex('#0c1c25'), elevated: hex('#152836') };

/** Which of a tab group's panels and labels show as selected after checking position k. */
function tabProbe(k: number): () => string {
  return () => {
    const group = [...document.querySelectorAll('.dreva-render .dreva-tabs')].find(
      (g) => g.querySelectorAll('.dreva-tabs__label').length === 17,
    );
    if (!group) throw new Error('no tab group of 17');
    const radios = group.querySelectorAll<HTMLInputElement>('.dreva-tabs__radio');
    radios[k - 1].checked = true;
    const shown = [...group.querySelectorAll('.dreva-tabs__panel')]
      .map((p, i) => (getComputedStyle(p).display !== 'none' ? i + 1 : 0))
      .filter(Boolean);
    const selected = [...group.querySelectorAll('.dreva-tabs__label')]
      .map((l, i) => (getComputedStyle(l).fontWeight === '600' ? i + 1 : 0))
      .filter(Boolean);
    return `panels [${shown}] labels [${selected}]`;
  };
}

const box = (selector: string) => $(selector).getBoundingClientRect();

/** Puts the kitchen back in its first state: light, default theme, split, nothing open. */
async function reset(k: Kitchen): Promise<void> {
  await k.setTheme('default');
  await k.setDark(false);
  k.setLayout('split');
  k.constrain(null);
  k.setSidebarMask(false);
  k.openMenu(false);
  k.showAi(false);
  k.closeSearch();
  k.closeDialog();
  await until(() => k.chrome.dialogHost.hidden);
}

export const STAGES: Stage[] = [
  {
    name: 'window of 640px: the sidebar is an overlay with a mask',
    width: 640,
    setup: (k) => k.setSidebarMask(true),
    rows: () => [
      row('sidebar position', css('.dreva-sidebar', 'position'), 'absolute'),
      row('sidebar z-index', css('.dreva-sidebar', 'z-index'), '15'),
      row('resizer display', css('.dreva-sidebar-resizer', 'display'), 'none'),
      row('active mask display', css('.dreva-sidebar-mask', 'display'), 'block'),
      row('active mask z-index', css('.dreva-sidebar-mask', 'z-index'), '14'),
      row('mask fade', animations('.dreva-sidebar-mask'), 'dreva-fade-in 200'),
      row('columns stack', css('.dreva-render .dreva-cols', 'flex-direction'), 'column'),
      row('overflow menu shown', css('.dreva-toolbar-overflow-menu', 'display'), 'block'),
      row('desktop-only items hidden', css('.dreva-toolbar-desktop-only', 'display'), 'none'),
    ],
  },
  {
    name: 'window of 641px: the sidebar is back in the row and the mask never shows',
    width: 641,
    setup: (k) => k.setSidebarMask(true),
    rows: () => [
      row('sidebar position', css('.dreva-sidebar', 'position'), 'static'),
      row('resizer display', css('.dreva-sidebar-resizer', 'display'), 'block'),
      row('active mask display', css('.dreva-sidebar-mask', 'display'), 'none'),
      row('columns side by side', css('.dreva-render .dreva-cols', 'flex-direction'), 'row'),
      row('overflow menu hidden', css('.dreva-toolbar-overflow-menu', 'display'), 'none'),
    ],
  },
  ...(
    [
      [766, '1'],
      [768, '2'],
      [960, '3'],
    ] as const
  ).map(([width, count]) => ({
    name: `window of ${width}px: the card grid (sm 1, md 2, lg 3) has ${count} columns`,
    width,
    rows: () => [row('grid columns', tracks('.dreva-render .dreva-card-grid'), count)],
  })),
  {
    name: 'preview alone with a maximum width of 720: the document is 720px and centred',
    setup: (k) => {
      k.setLayout('preview');
      k.constrain('720px');
    },
    rows: () => [
      row('render width', () => String(box('.dreva-render').width), '720'),
      row(
        'centred',
        () => {
          const p = $('.dreva-preview') as HTMLElement;
          const r = box('.dreva-render');
          const left = r.left - p.getBoundingClientRect().left;
          return String(Math.abs(left - (p.clientWidth - r.width) / 2) < 1);
        },
        'true',
      ),
      row('editor hidden', css('.dreva-editor', 'display'), 'none'),
      row('divider hidden', css('.dreva-divider', 'display'), 'none'),
      row('toolbar strip hidden', css('.dreva-toolbar', 'display'), 'none'),
    ],
  },
  {
    name: 'split layout with the same maximum width: the document fills the preview',
    setup: (k) => k.constrain('720px'),
    rows: () => [
      row(
        'render fills the preview',
        () =>
          String(Math.abs(box('.dreva-render').width - ($('.dreva-preview') as HTMLElement).clientWidth) < 1),
        'true',
      ),
      row('divider shown', css('.dreva-divider', 'display'), 'block'),
      row('editor weight', css('.dreva-editor', 'flex-grow'), '5000'),
    ],
  },
  {
    name: 'edit layout: the editor fills the row without divider or right border',
    setup: (k) => k.setLayout('edit'),
    rows: () => [
      row('preview hidden', css('.dreva-preview', 'display'), 'none'),
      row('divider hidden', css('.dreva-divider', 'display'), 'none'),
      row('no right border', css('.dreva-editor-cm', 'border-right-width'), '0px'),
      row(
        'editor fills the rest of the row',
        () => String(Math.round(box('.dreva-body').right - box('.dreva-editor').right)),
        '0',
      ),
    ],
  },
  {
    name: 'chrome in light mode',
    rows: () => [
      row('editor root background', css('.dreva', 'background-color'), LIGHT.bg),
      row('preview background', css('.dreva-preview', 'background-color'), LIGHT.elevated),
      row('status bar height', css('.dreva-statusbar', 'height'), '28px'),
      row('active tab', css('.dreva-sidebar-tab.is-active', 'border-bottom-color'), hex('#008dee')),
      row(
        'the active file item keeps its text in place',
        () => {
          const [plain, active] = ['.dreva-file-item:not(.is-active)', '.dreva-file-item.is-active'].map(
            (s) => box(`${s} .dreva-file-title`).left - box(s).left,
          );
          return `${plain} ${active}`;
        },
        '16 16',
      ),
      row('divider', css('.dreva-divider', 'background-color'), mix(LIGHT.text3, 0.18)),
      row('native caret hidden', css('.dreva-editor-cm .cm-content', 'caret-color'), hex('#0000')),
    ],
  },
  {
    name: 'a tab group of 17: positions 1 to 16 switch, the 17th shows nothing',
    rows: () =>
      Array.from({ length: 17 }, (_, i) =>
        row(
          `tab ${i + 1}`,
          tabProbe(i + 1),
          i < 16 ? `panels [${i + 1}] labels [${i + 1}]` : 'panels [] labels []',
        ),
      ),
  },
  {
    name: 'timeline connectors',
    rows: () => {
      const first = '.dreva-timeline--placement-left .dreva-timeline-item:first-child .dreva-timeline-line';
      const last = '.dreva-timeline--placement-left .dreva-timeline-item:last-child .dreva-timeline-line';
      const solid =
        '.dreva-timeline--placement-between .dreva-timeline-item:first-child .dreva-timeline-line';
      return [
        row('dashed connector', css(first, 'border-left-style', '::before'), 'dashed'),
        row('last item has none', css(last, 'display', '::before'), 'none'),
        row('solid connector width', css(solid, 'width', '::before'), '2px'),
        row('info kind colours the line', css(solid, 'background-color', '::before'), hex('#008dee')),
        row('mirrored item', css('.dreva-timeline-item--placement-right', 'text-align'), 'right'),
      ];
    },
  },
  {
    name: 'document blocks in light mode',
    rows: () => [
      row(
        'highlight band on every line',
        either('.dreva-render .dreva-mark', 'box-decoration-break'),
        'clone',
      ),
      row(
        'alert icon is a mask',
        either('.dreva-alert--note .dreva-alert__title', 'mask-image', '::before'),
        /^url\("data:image\/svg\+xml/,
      ),
      row(
        'a box ends flush with its frame',
        css('.dreva-alert--note > p:last-child', 'margin-bottom'),
        '0px',
      ),
      row('done marker colour', css('.task-item.done .marker', 'background-color'), hex('#16bf73')),
      row('done marker icon', either('.task-item.done .marker', 'mask-image'), /^url\("data:image\/svg\+xml/),
      row('code keyword', css('.dreva-code-block .hljs-keyword', 'color'), hex('#d73a49')),
      row(
        'code keeps the block background',
        css('.dreva-code-block .hljs', 'background-color'),
        'rgba(0, 0, 0, 0)',
      ),
      row(
        'link card icon',
        () => `${box('.dreva-link-card__icon').width}x${box('.dreva-link-card__icon').height}`,
        '40x40',
      ),
      row(
        'a wide table scrolls in its own box',
        () => {
          const t = $('.dreva-render table') as HTMLElement;
          const r = $('.dreva-render') as HTMLElement;
          return `${t.scrollWidth > t.clientWidth} ${r.scrollWidth <= r.clientWidth}`;
        },
        'true true',
      ),
      row('folded lines hidden', css('.dreva-code-block__line--folded', 'display'), 'none'),
      row('collapsed expand icon points down', css('.dreva-code-block__expand-icon', 'transform'), 'none'),
      row(
        'expanded icon points up',
        async () => {
          const panel = $('.dreva-code-block__panel--collapsed');
          panel.classList.remove('dreva-code-block__panel--collapsed');
          await settle();
          const t = getComputedStyle($('.dreva-code-block__expand-icon')).transform;
          panel.classList.add('dreva-code-block__panel--collapsed');
          await settle();
          return t;
        },
        /^matrix\(-1, /,
      ),
      row(
        'without line numbers the text starts at the side padding',
        () => {
          const block = $('.dreva-render .dreva-code-block');
          block.classList.add('dreva-code-no-line-numbers');
          const line = $('.dreva-code-block__line', block);
          const got = `${getComputedStyle(line).paddingLeft} ${getComputedStyle(line, '::before').content}`;
          block.classList.remove('dreva-code-no-line-numbers');
          return got;
        },
        '16px none',
      ),
      row('footnote reference size', css('sup.dreva-footnote-ref', 'font-size'), '12.48px'),
      row('zoom cursor on pictures', css('.dreva-render p > img', 'cursor'), 'zoom-in'),
      row('no zoom cursor on math', css('.dreva-math-latex', 'cursor'), 'auto'),
    ],
  },
  {
    name: 'document blocks in dark mode',
    setup: (k) => k.setDark(true),
    rows: () => [
      row('code keyword', css('.dreva-code-block .hljs-keyword', 'color'), hex('#ff7b72')),
      row('code base text', css('.dreva-code-block .hljs', 'color'), hex('#c9d1d9')),
      row(
        'code area',
        css('.dreva-code-block__panel', 'background-color'),
        mix(hex('#000'), 0.22, DARK.elevated),
      ),
      row('render background', css('.dreva-preview', 'background-color'), DARK.elevated),
    ],
  },
  {
    name: 'the footnote tooltip in dark mode keeps its surface and size',
    setup: async (k) => {
      await k.setDark(true);
      $('sup.dreva-footnote-ref a').dispatchEvent(new PointerEvent('pointerover', { bubbles: true }));
      await until(() => document.querySelector('.dreva-footnote-tooltip.is-visible') !== null);
    },
    rows: () => [
      row('background', css('.dreva-footnote-tooltip', 'background-color'), DARK.elevated),
      row('arrow', css('.dreva-footnote-tooltip', 'border-top-color', '::after'), DARK.elevated),
      row('size', css('.dreva-footnote-tooltip', 'font-size'), '13px'),
      row('weight', css('.dreva-footnote-tooltip', 'font-weight'), '400'),
      row('shown', css('.dreva-footnote-tooltip', 'opacity'), '1'),
    ],
  },
  {
    name: 'a dialog opens with its animations',
    setup: (k) => k.openDialog('form'),
    rows: () => [
      row('host layer', css('.dreva-dialog-host', 'z-index'), '1000'),
      row('backdrop', animations('.dreva-dialog-backdrop'), 'dreva-dialog-fade-in 200'),
      row('panel', animations('.dreva-dialog-panel'), 'dreva-dialog-slide-up 300'),
      row(
        'select chevron in light mode',
        css('.dreva-dialog-panel select', 'background-image'),
        /stroke='%23888'|stroke=%27%23888%27/,
      ),
      row('primary button', css('.dreva-dialog-actions .is-primary', 'background-color'), hex('#008dee')),
    ],
  },
  {
    name: 'a closing dialog animates as long as the host waits, ignoring the pointer',
    setup: (k) => {
      k.openDialog('form');
      k.closeDialog();
    },
    rows: () => [
      row('backdrop', animations('.dreva-dialog-backdrop'), 'dreva-dialog-fade-out 200'),
      row('panel', animations('.dreva-dialog-panel'), 'dreva-dialog-slide-down 200'),
      row('pointer', css('.dreva-dialog-host', 'pointer-events'), 'none'),
    ],
  },
  {
    name: 'dialogs in dark mode',
    setup: async (k) => {
      await k.setDark(true);
      k.openDialog('settings');
    },
    rows: () => [
      row(
        'select chevron in dark mode',
        css('.dreva-dialog-panel select', 'background-image'),
        /stroke='%23bbb'|stroke=%27%23bbb%27/,
      ),
      row('settings form width', css('.dreva-dialog-form--settings', 'width'), '800px'),
      row('disabled check field', css('.dreva-dialog-field--check:has(:disabled)', 'opacity'), '0.5'),
    ],
  },
  {
    name: 'the AI overlay and the change bar in dark mode',
    setup: async (k) => {
      await k.setDark(true);
      k.showAi(true);
    },
    rows: () => [
      row('overlay layer', css('.dreva-ai-mask-global', 'z-index'), '9999'),
      row('overlay blur', either('.dreva-ai-mask-global', 'backdrop-filter'), /blur\(8px\)/),
      row(
        'bar on the page body',
        () => String($('.dreva-ai-hunk-actions').parentElement === document.body),
        'true',
      ),
      row('bar takes the dark palette', css('.dreva-ai-hunk-actions', 'background-color'), DARK.elevated),
      row('bar position', css('.dreva-ai-hunk-actions', 'position'), 'fixed'),
      row('reject button', css('.dreva-ai-diff-btn--reject', 'background-color'), hex('#ff6b66')),
      row('proposed line', css('.cm-line.dreva-ai-diff-line', 'background-color'), hex('#2e7d321f')),
      row('deleted line', css('.dreva-ai-diff-del-line', 'text-decoration-line'), 'line-through'),
    ],
  },
  {
    name: 'the search panel with a query that finds nothing',
    setup: async (k) => {
      k.openSearch('no-such-text-anywhere');
      await until(() => document.querySelector('.dreva-search-count.is-empty') !== null);
    },
    rows: () => [
      row('empty count', css('.dreva-search-count', 'color'), hex('#f33a3c')),
      row(
        'the input keeps clear of the count',
        css('.dreva-search-input[name=search]', 'padding-right'),
        '72px',
      ),
      row('a field without count', css('.dreva-search-input[name=replace]', 'padding-right'), '12px'),
      row('panel layer', css('.cm-panels', 'z-index'), '10'),
    ],
  },
];

/** The stages' names and widths, for the driver. */
export function stageList(): { name: string; width?: number }[] {
  return STAGES.map(({ name, width }) => ({ name, width }));
}

function matches(got: string, want: Want): boolean {
  if (typeof want === 'string') return got === want;
  if (want instanceof RegExp) return want.test(got);
  try {
    return sameColour(parseComputed(got), want);
  } catch {
    return false;
  }
}

/** Runs one stage from the first state and returns its failures (none when every row holds). */
export async function runStage(k: Kitchen, name: string): Promise<string[]> {
  const stage = STAGES.find((s) => s.name === name);
  if (!stage) return [`no stage ${name}`];
  await reset(k);
  await stage.setup?.(k);
  await settle();
  const failures: string[] = [];
  for (const r of stage.rows(k)) {
    let got: string;
    try {
      got = await r.read();
    } catch (error) {
      failures.push(`${r.name}: ${String(error)}`);
      continue;
    }
    if (!matches(got, r.want)) {
      const want = Array.isArray(r.want) ? show(r.want) : String(r.want);
      failures.push(`${r.name}: got ${got}, want ${want}`);
    }
  }
  return failures;
}

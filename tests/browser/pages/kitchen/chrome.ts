// The chrome of the kitchen page: the element tree and classes the workbench, the dialogs, the
// settings dialog and the AI assistant build, written out by hand so that every state can be shown
// without those parts.

type Child = Node | string;

/** An element with attributes (a "class" entry sets the class list) and children. */
export function h(
  tag: string,
  attrs: Record<string, string | boolean> = {},
  children: Child[] = [],
): HTMLElement {
  const node = document.createElement(tag);
  for (const [name, value] of Object.entries(attrs)) {
    if (value === false) continue;
    node.setAttribute(name, value === true ? '' : value);
  }
  node.append(...children);
  return node;
}

const SVG_NS = 'http://www.w3.org/2000/svg';

/** An outline icon like the status bar's: one path in the current colour. */
function icon(d: string, className = 'dreva-icon'): SVGSVGElement {
  const svg = document.createElementNS(SVG_NS, 'svg');
  // The toolbar's icons carry their size; the others take it from the stylesheet.
  if (className === 'dreva-toolbar-icon') {
    svg.setAttribute('width', '18');
    svg.setAttribute('height', '18');
  }
  for (const [name, value] of Object.entries({
    viewBox: '0 0 24 24',
    fill: 'none',
    stroke: 'currentColor',
    'stroke-width': '2',
    'stroke-linecap': 'round',
    'stroke-linejoin': 'round',
    class: className,
    'aria-hidden': 'true',
  })) {
    svg.setAttribute(name, value);
  }
  const path = document.createElementNS(SVG_NS, 'path');
  path.setAttribute('d', d);
  svg.append(path);
  return svg;
}

const ICON = {
  sidebar: 'M4 4h16v16H4zM9 4v16',
  edit: 'M4 20h4L20 8l-4-4L4 16zM14 6l4 4',
  eye: 'M2 12s4-7 10-7 10 7 10 7-4 7-10 7S2 12 2 12zM12 9a3 3 0 1 0 0 6 3 3 0 0 0 0-6z',
  split: 'M4 4h16v16H4zM12 4v16',
  refresh: 'M20 12a8 8 0 1 1-3-6.2M20 4v5h-5',
  bold: 'M7 4h6a4 4 0 0 1 0 8H7zM7 12h7a4 4 0 0 1 0 8H7z',
  more: 'M5 12h.01M12 12h.01M19 12h.01',
};

/** The elements of the workbench that the kitchen's controls switch. */
export interface Chrome {
  editorRoot: HTMLElement;
  body: HTMLElement;
  mask: HTMLElement;
  sidebar: HTMLElement;
  editorPane: HTMLElement;
  divider: HTMLElement;
  preview: HTMLElement;
  render: HTMLElement;
  dialogHost: HTMLElement;
  menu: HTMLElement;
}

function toolbar(): HTMLElement {
  const btn = (label: string, extra = '') =>
    h('button', { type: 'button', class: `dreva-toolbar-btn has-icon ${extra}`.trim() }, [
      icon(ICON.bold, 'dreva-toolbar-icon'),
      h('span', { class: 'dreva-toolbar-btn-label' }, [label]),
    ]);
  const item = (label: string) =>
    h('button', { type: 'button', class: 'dreva-toolbar-menu-item has-icon' }, [
      icon(ICON.bold, 'dreva-toolbar-icon'),
      h('span', { class: 'dreva-toolbar-btn-label' }, [label]),
    ]);
  const trigger = (label: string, nested: boolean, expanded: boolean) =>
    h(
      'button',
      {
        type: 'button',
        class: `dreva-toolbar-btn dreva-toolbar-menu-trigger${nested ? ' dreva-toolbar-menu-trigger--nested' : ''}`,
        'aria-haspopup': 'true',
        'aria-expanded': String(expanded),
      },
      [
        h('span', { class: 'dreva-toolbar-btn-label' }, [label]),
        h('span', { class: 'dreva-toolbar-menu-caret', 'aria-hidden': 'true' }),
      ],
    );
  const submenu = h('div', { class: 'dreva-toolbar-submenu is-open' }, [
    trigger('标题', true, true),
    h('div', { class: 'dreva-toolbar-menu-panel', role: 'menu' }, [item('一级标题'), item('二级标题')]),
  ]);
  const menu = h('div', { class: 'dreva-toolbar-menu', 'data-toolbar-id': 'insert' }, [
    trigger('插入', false, false),
    h('div', { class: 'dreva-toolbar-menu-panel', role: 'menu' }, [
      h('div', { class: 'dreva-toolbar-menu-header' }, ['Insert']),
      item('链接'),
      item('表格'),
      h('div', { class: 'dreva-toolbar-menu-sep' }),
      submenu,
    ]),
  ]);
  return h('div', { class: 'dreva-toolbar' }, [
    h('div', { class: 'dreva-toolbar-scroll' }, [
      btn('加粗'),
      h('span', { class: 'dreva-toolbar-sep' }),
      menu,
      btn('斜体', 'dreva-toolbar-desktop-only'),
      h('div', { class: 'dreva-toolbar-menu dreva-toolbar-overflow-menu' }, [
        trigger('更多', false, false),
        h('div', { class: 'dreva-toolbar-menu-panel', role: 'menu' }, [item('斜体')]),
      ]),
    ]),
  ]);
}

function sidebar(): HTMLElement {
  const file = (title: string, time: string, summary: string, active = false) =>
    h('div', { class: `dreva-file-item${active ? ' is-active' : ''}`, 'data-file-id': `/notes/${title}` }, [
      h('div', { class: 'dreva-file-top' }, [
        h('div', { class: 'dreva-file-title' }, [title]),
        h('div', { class: 'dreva-file-time' }, [time]),
      ]),
      h('div', { class: 'dreva-file-summary' }, [summary]),
    ]);
  const toc = (level: number, text: string) =>
    h('div', { class: 'dreva-toc-item', style: `padding-left: ${(level - 1) * 12 + 16}px` }, [text]);
  return h('div', { class: 'dreva-sidebar', style: '--dreva-sidebar-width: 260px' }, [
    h('div', { class: 'dreva-sidebar-tabs' }, [
      h('button', { type: 'button', class: 'dreva-sidebar-tab is-active' }, ['文件']),
      h('button', { type: 'button', class: 'dreva-sidebar-tab' }, ['大纲']),
    ]),
    h('div', { class: 'dreva-sidebar-panels' }, [
      h('div', { class: 'dreva-sidebar-panel dreva-sidebar-file' }, [
        file('README.md', '10:24', '项目说明与安装步骤，以及一段足够长、需要在第二行末尾被截断的摘要文字。'),
        file('guide/intro.md', '昨天', '入门指南', true),
        file('a-very-long-file-name-that-does-not-fit.md', '2024-05-01', '长文件名'),
        h('div', { class: 'dreva-sidebar-loading' }, ['加载中...']),
      ]),
      h('div', { class: 'dreva-sidebar-panel dreva-sidebar-toc', style: 'display: none' }, [
        toc(1, 'Kitchen: every construct'),
        toc(2, 'Second level'),
        toc(3, 'Third level'),
        h('div', { class: 'dreva-sidebar-empty' }, ['暂无大纲']),
      ]),
    ]),
  ]);
}

function statusbar(): HTMLElement {
  const btn = (title: string, d: string, active = false) =>
    h('button', { type: 'button', class: `dreva-statusbar-btn${active ? ' is-active' : ''}`, title }, [
      icon(d),
    ]);
  return h('div', { class: 'dreva-statusbar-wrap dreva-statusbar' }, [
    h('div', { class: 'dreva-statusbar-left' }, [
      btn('切换侧边栏', ICON.sidebar, true),
      btn('纯编辑模式', ICON.edit),
      btn('纯预览模式', ICON.eye),
      btn('双栏模式', ICON.split, true),
    ]),
    h('div', { class: 'dreva-statusbar-right' }, [
      h('div', { class: 'dreva-statusbar-count' }, ['2 词 · 11 字符']),
      btn('强制全量刷新渲染', ICON.refresh),
      h('div', { class: 'dreva-statusbar-perf' }, ['增量 3.2ms']),
    ]),
  ]);
}

/** Builds the workbench in the root: toolbar, working row, status bar and dialog host. */
export function buildChrome(root: HTMLElement): Chrome {
  const mask = h('div', { class: 'dreva-sidebar-mask' });
  const side = sidebar();
  const editorPane = h('div', { class: 'dreva-editor' });
  const divider = h('div', { class: 'dreva-divider', role: 'separator', 'aria-orientation': 'vertical' });
  const render = h('div', { class: 'dreva-render' });
  const preview = h('div', { class: 'dreva-preview' }, [render]);
  const body = h('div', { class: 'dreva-body dreva-body--split' }, [
    mask,
    side,
    h('div', { class: 'dreva-sidebar-resizer', role: 'separator' }),
    editorPane,
    divider,
    preview,
  ]);
  const bar = toolbar();
  const dialogHost = h('div', { class: 'dreva-dialog-host', hidden: true });
  const editorRoot = h('div', { class: 'dreva' }, [bar, body, statusbar(), dialogHost]);
  root.replaceChildren(editorRoot);
  const menu = bar.querySelector<HTMLElement>('.dreva-toolbar-menu')!;
  return { editorRoot, body, mask, sidebar: side, editorPane, divider, preview, render, dialogHost, menu };
}

const field = (label: string, control: HTMLElement, className = 'dreva-dialog-field') =>
  h('label', { class: className }, [label, control]);

const actions = (submit = '插入') =>
  h('div', { class: 'dreva-dialog-actions' }, [
    h('button', { type: 'button', 'data-action': 'cancel' }, ['取消']),
    h('button', { type: 'submit', class: 'is-primary' }, [submit]),
  ]);

const head = (title: string, extra: Child[] = []) =>
  h('div', { class: 'dreva-dialog-table-head' }, [
    h('span', { class: 'dreva-dialog-table-title' }, [title]),
    ...extra,
  ]);

const select = (options: string[], attrs: Record<string, string> = {}) =>
  h(
    'select',
    attrs,
    options.map((o) => h('option', { value: o }, [o])),
  );

/** The dialogs the kitchen can open, each as its framework or its own renderer builds it. */
export const DIALOGS: Record<string, () => HTMLElement> = {
  form: () =>
    h('form', { class: 'dreva-dialog-form' }, [
      head('插入链接'),
      h('div', { class: 'dreva-dialog-form-scroll-area' }, [
        h('p', { class: 'dreva-dialog-table-hint' }, ['链接地址可以是网址，也可以是相对路径。']),
        h('a', { class: 'dreva-dialog-link', href: 'https://e.test/help', target: '_blank' }, ['帮助']),
        h('p', { class: 'dreva-dialog-yaml-error' }, ['数据不能为空']),
        field('地址', h('input', { type: 'url', name: 'href', placeholder: 'https://' })),
        field('打开方式', select(['当前窗口', '新窗口'], { name: 'target' })),
        field('说明', h('textarea', { name: 'note', rows: '4', placeholder: '可选' })),
        h('label', { class: 'dreva-dialog-field' }, [
          h('input', { type: 'checkbox', name: 'nofollow' }),
          ' nofollow',
        ]),
      ]),
      actions(),
    ]),
  table: () =>
    h('form', { class: 'dreva-dialog-form dreva-dialog-form--table' }, [
      head('插入表格', [h('span', { class: 'dreva-dialog-table-size' }, ['3 × 4'])]),
      h('div', { class: 'dreva-dialog-form-scroll-area' }, [
        h('p', { class: 'dreva-dialog-table-hint' }, ['移动指针选择行列数。']),
        h(
          'div',
          { class: 'dreva-dialog-grid dreva-dialog-grid--10' },
          Array.from({ length: 40 }, (_, i) =>
            h('button', {
              type: 'button',
              class: `dreva-dialog-grid-cell${i % 10 < 4 && i < 30 ? ' is-active' : ''}`,
            }),
          ),
        ),
      ]),
      actions(),
    ]),
  emoji: () =>
    h('form', { class: 'dreva-dialog-form dreva-dialog-form--emoji' }, [
      head('插入表情'),
      h(
        'div',
        { class: 'dreva-emoji-tabs' },
        ['😀', '🐶', '🍎', '⚽'].map((t, i) =>
          h('button', { type: 'button', class: `dreva-emoji-tab${i === 0 ? ' active' : ''}` }, [t]),
        ),
      ),
      h('div', { class: 'dreva-dialog-form-scroll-area' }, [
        h(
          'div',
          { class: 'dreva-emoji-grid' },
          ['😀', '😃', '😄', '😁', '😆', '😅', '🤣', '😂', '🙂', '🙃'].map((e) =>
            h('button', { type: 'button', class: 'dreva-emoji-item' }, [e]),
          ),
        ),
        h('div', { class: 'dreva-emoji-grid' }, [h('div', { class: 'dreva-emoji-empty' }, ['没有找到表情'])]),
      ]),
      actions(),
    ]),
  footnoteRef: () =>
    h('form', { class: 'dreva-dialog-form dreva-dialog-form--footnote-ref' }, [
      head('插入脚注引用'),
      h('div', { class: 'dreva-dialog-form-scroll-area' }, [
        field('脚注', select(['fn', '__NEW__'], { name: 'key' })),
      ]),
      actions(),
    ]),
  settings: () => {
    const check = (label: string, hint: string, disabled = false) =>
      h('label', { class: 'dreva-dialog-field dreva-dialog-field--check' }, [
        h('input', { type: 'checkbox', checked: true, disabled }),
        h('span', { class: 'dreva-settings-check-text' }, [
          h('span', {}, [label]),
          h('span', { class: 'dreva-dialog-table-hint' }, [hint]),
        ]),
      ]);
    const nav = ['全局', '编辑区域', '预览区域', 'AI 助手'].map((label, i) =>
      h('button', { type: 'button', class: `dreva-settings-nav-item${i === 0 ? ' is-active' : ''}` }, [
        label,
      ]),
    );
    return h('form', { class: 'dreva-dialog-form dreva-dialog-form--settings' }, [
      head('设置'),
      h('div', { class: 'dreva-settings-body' }, [
        h('nav', { class: 'dreva-settings-nav', 'aria-label': '设置分类' }, nav),
        h('div', { class: 'dreva-settings-pages' }, [
          h('section', { class: 'dreva-settings-page', 'data-page': 'global' }, [
            h('p', { class: 'dreva-dialog-table-hint' }, ['作用于整个窗口。']),
            h('div', { class: 'dreva-settings-group' }, [
              field('主题', select(['default', 'github'])),
              check('显示状态栏', '窗口底部的状态栏。'),
              check('显示侧边栏', '需要先打开文件夹。', true),
            ]),
            h('div', { class: 'dreva-settings-group' }, [
              h('p', { class: 'dreva-settings-group-title' }, ['图片上传']),
              h('label', { class: 'dreva-dialog-field' }, [
                '保存目录',
                h('input', { type: 'text', placeholder: 'assets' }),
                h('span', { class: 'dreva-dialog-table-hint' }, ['相对于文档所在目录。']),
              ]),
              field('提示词', h('textarea', { rows: '6' })),
            ]),
          ]),
          h('section', { class: 'dreva-settings-page', 'data-page': 'editor', hidden: true }, ['editor']),
        ]),
      ]),
      actions('保存'),
    ]);
  },
};

/** The AI overlay while an answer streams, as the assistant builds it inside the editor root. */
export function aiMask(): HTMLElement {
  return h('div', { class: 'dreva-ai-mask-global', tabindex: '-1' }, [
    h('div', { class: 'dreva-ai-mask-layout' }, [
      h('div', { class: 'dreva-ai-mask-header' }, [
        h('div', { class: 'dreva-ai-mask-spinner' }),
        h('div', { class: 'dreva-ai-mask-title' }, ['AI 正在改写…']),
      ]),
      h('div', { class: 'dreva-ai-mask-body' }, [
        h('details', { class: 'dreva-ai-mask-thinking', open: true }, [
          h('summary', {}, ['思考过程']),
          h('div', { class: 'dreva-ai-mask-thinking-content' }, ['先读懂原文，再逐句润色。']),
        ]),
        h('div', { class: 'dreva-ai-mask-partial' }, ['这是正在流式返回的答案，']),
      ]),
    ]),
  ]);
}

/** The editor's change marks of an AI edit: proposed lines, a deletion marker and deleted lines. */
export function aiDiffSample(): HTMLElement {
  return h('div', { class: 'kitchen-ai-diff' }, [
    h('div', { class: 'dreva-ai-diff-del-block' }, [
      h('div', { class: 'dreva-ai-diff-del-line' }, ['the old sentence']),
      h('div', { class: 'dreva-ai-diff-del-line' }, ['  and its second line']),
    ]),
    h('div', { class: 'dreva-ai-diff-line' }, ['the proposed sentence']),
    h('div', { class: 'dreva-ai-diff-line dreva-ai-diff-line--del-only' }, ['']),
  ]);
}

/** The bar that accepts or rejects one change; it lives on the page body. */
export function hunkBar(): HTMLElement {
  return h('div', { class: 'dreva-ai-hunk-actions', style: 'display: flex; top: 120px; left: 420px' }, [
    h('button', { type: 'button', class: 'dreva-ai-diff-btn dreva-ai-diff-btn--accept' }, [
      h('span', { class: 'dreva-ai-diff-btn-label' }, ['接受']),
    ]),
    h('button', { type: 'button', class: 'dreva-ai-diff-btn dreva-ai-diff-btn--reject' }, [
      h('span', { class: 'dreva-ai-diff-btn-label' }, ['拒绝']),
    ]),
  ]);
}

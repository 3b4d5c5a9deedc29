import {
  closeSearchPanel,
  findNext,
  findPrevious,
  getSearchQuery,
  replaceAll,
  replaceNext,
  SearchQuery,
  setSearchQuery,
} from '@codemirror/search';
import {
  runScopeHandlers,
  type Command,
  type EditorView,
  type Panel,
  type ViewUpdate,
} from '@codemirror/view';
import { wrapTab } from '../../core/tab-wrap';
import { countMatches, formatMatchCount } from './match-count';

type OptionName = 'caseSensitive' | 'regexp' | 'wholeWord';

const SVG_NS = 'http://www.w3.org/2000/svg';
// Icon shapes as [element, attributes] rows.
const ICONS: Record<'up' | 'down' | 'close', [string, Record<string, string>][]> = {
  up: [['polyline', { points: '18 15 12 9 6 15' }]],
  down: [['polyline', { points: '6 9 12 15 18 9' }]],
  close: [
    ['line', { x1: '18', y1: '6', x2: '6', y2: '18' }],
    ['line', { x1: '6', y1: '6', x2: '18', y2: '18' }],
  ],
};

function el<K extends keyof HTMLElementTagNameMap>(
  tag: K,
  attrs: Record<string, string> = {},
  children: (Node | string)[] = [],
): HTMLElementTagNameMap[K] {
  const node = document.createElement(tag);
  for (const [name, value] of Object.entries(attrs)) node.setAttribute(name, value);
  node.append(...children);
  return node;
}

function icon(shape: keyof typeof ICONS): SVGSVGElement {
  const svg = document.createElementNS(SVG_NS, 'svg');
  const attrs: Record<string, string> = {
    viewBox: '0 0 24 24',
    fill: 'none',
    stroke: 'currentColor',
    'stroke-width': '2',
    'stroke-linecap': 'round',
    'stroke-linejoin': 'round',
    class: 'dreva-icon',
    'aria-hidden': 'true',
  };
  for (const [name, value] of Object.entries(attrs)) svg.setAttribute(name, value);
  for (const [tag, shapeAttrs] of ICONS[shape]) {
    const part = document.createElementNS(SVG_NS, tag);
    for (const [name, value] of Object.entries(shapeAttrs)) part.setAttribute(name, value);
    svg.append(part);
  }
  return svg;
}

/** The program's own search and replace panel over CodeMirror's search state and commands. */
export class FindReplacePanel implements Panel {
  readonly view: EditorView;
  query: SearchQuery;
  readonly searchField: HTMLInputElement;
  readonly replaceField: HTMLInputElement | null;
  readonly matchCount: HTMLSpanElement;
  readonly caseBtn: HTMLButtonElement;
  readonly regexpBtn: HTMLButtonElement;
  readonly wordBtn: HTMLButtonElement;
  readonly dom: HTMLDivElement;
  readonly top = true;

  constructor(view: EditorView) {
    this.view = view;
    this.query = getSearchQuery(view.state);
    const commit = () => this.commit();

    this.searchField = this.field('search', '查找内容…', '查找', true, commit);
    this.matchCount = el('span', { class: 'dreva-search-count', 'aria-live': 'polite' });
    const findRow = el('div', { class: 'dreva-search-row' }, [
      el('span', { class: 'dreva-search-label' }, ['查找']),
      el('div', { class: 'dreva-search-field' }, [this.searchField, this.matchCount]),
      el('div', { class: 'dreva-search-actions' }, [
        this.iconButton('prev', '上一个', 'up', () => this.run(findPrevious)),
        this.iconButton('next', '下一个', 'down', () => this.run(findNext)),
        this.iconButton('close', '关闭', 'close', () => closeSearchPanel(this.view), 'cm-search-close-btn'),
      ]),
    ]);

    // The set of rows is fixed here: a panel opened while an AI edit holds the text has no replace row.
    let replaceRow: HTMLDivElement | null = null;
    if (view.state.readOnly) {
      this.replaceField = null;
    } else {
      this.replaceField = this.field('replace', '替换为…', '替换', false, commit);
      replaceRow = el('div', { class: 'dreva-search-row' }, [
        el('span', { class: 'dreva-search-label' }, ['替换']),
        el('div', { class: 'dreva-search-field' }, [this.replaceField]),
        el('div', { class: 'dreva-search-actions' }, [
          this.textButton('replace', '替换', () => this.run(replaceNext)),
          this.textButton('replaceAll', '全部替换', () => this.run(replaceAll)),
        ]),
      ]);
    }

    this.caseBtn = this.toggleButton('case', 'Aa', '区分大小写', 'caseSensitive');
    this.regexpBtn = this.toggleButton('regexp', '.*', '正则表达式', 'regexp');
    this.wordBtn = this.toggleButton('word', '词', '全词匹配', 'wholeWord');
    const options = el('div', { class: 'dreva-search-options' }, [
      this.caseBtn,
      this.regexpBtn,
      this.wordBtn,
    ]);

    this.dom = el('div', { class: 'cm-search dreva-search-panel' }, [
      findRow,
      ...(replaceRow ? [replaceRow] : []),
      options,
    ]);
    this.dom.addEventListener('keydown', (event) => this.keydown(event));
    this.syncQuery(this.query);
  }

  private field(name: string, placeholder: string, label: string, main: boolean, commit: () => void) {
    const input = el('input', {
      placeholder,
      'aria-label': label,
      class: 'cm-textfield dreva-search-input',
      name,
      form: '',
    });
    if (main) input.setAttribute('main-field', 'true');
    input.addEventListener('input', commit);
    input.addEventListener('change', commit);
    return input;
  }

  private iconButton(
    name: string,
    label: string,
    shape: keyof typeof ICONS,
    onClick: () => void,
    extra = '',
  ) {
    const button = el('button', {
      type: 'button',
      name,
      class: extra ? `dreva-search-btn ${extra}` : 'dreva-search-btn',
      'aria-label': label,
      title: label,
    });
    button.append(icon(shape));
    button.addEventListener('click', onClick);
    return button;
  }

  private textButton(name: string, text: string, onClick: () => void) {
    const button = el('button', { type: 'button', name, class: 'dreva-search-btn-text' }, [text]);
    button.addEventListener('click', onClick);
    return button;
  }

  private toggleButton(name: string, text: string, label: string, option: OptionName) {
    const button = el(
      'button',
      { type: 'button', name, class: 'dreva-search-option', 'aria-label': label, title: label },
      [text],
    );
    button.addEventListener('click', () => this.toggleOption(option));
    return button;
  }

  private build(overrides: Partial<Record<OptionName, boolean>> = {}): SearchQuery {
    return new SearchQuery({
      search: this.searchField.value,
      replace: this.replaceField ? this.replaceField.value : this.query.replace,
      caseSensitive: overrides.caseSensitive ?? this.query.caseSensitive,
      regexp: overrides.regexp ?? this.query.regexp,
      wholeWord: overrides.wholeWord ?? this.query.wholeWord,
    });
  }

  /** Focuses the search field with its text selected when the panel is shown. */
  mount(): void {
    this.searchField.focus();
    this.searchField.select();
  }

  /** Shows a query set from elsewhere and keeps the count current. */
  update(update: ViewUpdate): void {
    for (const tr of update.transactions) {
      for (const effect of tr.effects) {
        if (effect.is(setSearchQuery) && !effect.value.eq(this.query)) this.syncQuery(effect.value);
      }
    }
    if (update.selectionSet || update.docChanged) this.refreshMatchCount();
  }

  /** Inverts one option and hands the new query to the editor at once. */
  toggleOption(option: OptionName): void {
    const query = this.build({ [option]: !this.query[option] });
    this.syncQuery(query);
    this.view.dispatch({ effects: setSearchQuery.of(query) });
  }

  /** Puts a query into the fields and the toggles. */
  syncQuery(query: SearchQuery): void {
    this.query = query;
    this.searchField.value = query.search;
    if (this.replaceField) this.replaceField.value = query.replace;
    this.caseBtn.classList.toggle('is-active', query.caseSensitive);
    this.regexpBtn.classList.toggle('is-active', query.regexp);
    this.wordBtn.classList.toggle('is-active', query.wholeWord);
    this.refreshMatchCount();
  }

  /** Hands the fields' query to the editor when it changed. */
  commit(): void {
    const query = this.build();
    if (!query.eq(this.query)) {
      this.query = query;
      this.view.dispatch({ effects: setSearchQuery.of(query) });
    }
    this.refreshMatchCount();
  }

  /** Writes the match count. */
  refreshMatchCount(): void {
    const { index, total } = countMatches(this.view, this.query);
    this.matchCount.textContent = formatMatchCount(index, total);
    this.matchCount.classList.toggle('is-empty', total === 0 && this.query.search !== '');
  }

  /** Runs a search command with the fields' query. */
  run(command: Command): void {
    this.commit();
    command(this.view);
    this.refreshMatchCount();
  }

  /**
   * The search keys that also belong to the panel (Escape closes it and gives the editor the
   * keyboard, Mod-g and F3 find on, Mod-f selects the search text); Tab goes round the panel's
   * controls; then Enter finds (Shift: backwards) in the search field and replaces in the
   * replace field.
   */
  keydown(event: KeyboardEvent): void {
    if (runScopeHandlers(this.view, event, 'search-panel')) {
      event.preventDefault();
      return;
    }
    if (wrapTab(this.dom, event)) return;
    if (event.key !== 'Enter') return;
    if (event.target === this.searchField) {
      event.preventDefault();
      this.run(event.shiftKey ? findPrevious : findNext);
    } else if (event.target === this.replaceField) {
      event.preventDefault();
      this.run(replaceNext);
    }
  }
}

/** The panel factory handed to the search extension. */
export function createSearchPanel(view: EditorView): Panel {
  return new FindReplacePanel(view);
}

import type { EditorView } from '@codemirror/view';
import { DEFAULT_REPO_SERVICE_ORIGINS } from '../dialect/cards/service-origins';
import { DialogForm, type DialogField, type DialogValues } from '../workbench/dialog-form';
import type { DialogData, DialogHandlers, DialogProps } from '../workbench/dialog-renderer';
import { optional, runDialog, selectedText, trimmed } from './dialog-command';
import type { CommandContext, EditorCommand } from './editor-command';
import { insertBlock } from './primitives';

/** The six card commands' variants. */
export type CardVariant = 'basic' | 'link' | 'image' | 'repo' | 'grid' | 'masonry';

const URL_KEYS = new Set(['link', 'icon', 'image', 'href']);

/**
 * One attribute of a card's head line, or nothing for an empty value. The dialect reads a quoted
 * value up to the next double quote and knows no escapes, so a double quote inside a value is
 * written as "%22" in an address and as typographic quotes in a text, which the card shows as typed.
 */
export function cardAttr(key: string, value: unknown): string {
  const text = String(value ?? '').trim();
  if (text === '') return '';
  let quotes = 0;
  const safe = URL_KEYS.has(key)
    ? text.replace(/"/g, '%22')
    : text.replace(/"/g, () => (quotes++ % 2 ? '”' : '“'));
  return ` ${key}="${safe}"`;
}

/** The integer at the start of a text, or the fallback when there is none or it is below 1; capped at max. */
export function parseCount(text: unknown, fallback: number, max?: number): number {
  const match = /^[+-]?\d+/.exec(String(text ?? '').trim());
  const n = match ? Number.parseInt(match[0], 10) : Number.NaN;
  if (!(n >= 1)) return fallback;
  return max === undefined ? n : Math.min(n, max);
}

/** The cols attribute of a card grid for its mode. */
export function cardGridColsAttr(answer: DialogData): string {
  if (answer.colsMode === 'uniform') return cardAttr('cols', answer.colsUniform);
  if (answer.colsMode !== 'responsive') return '';
  const {
    colsSm = 1,
    colsMd = 2,
    colsLg = 3,
  } = answer as { colsSm?: number; colsMd?: number; colsLg?: number };
  return cardAttr('cols', `{ sm: ${colsSm}, md: ${colsMd}, lg: ${colsLg} }`);
}

/** Sample cards numbered 1 to n, separated by empty lines, without a final line feed. */
export function sampleCards(n: number): string {
  return Array.from({ length: n }, (_, i) => `::: card 卡片 ${i + 1}\n内容\n:::`).join('\n\n');
}

/** The card block of a dialog answer. */
export function buildCardMarkdown(answer: DialogData): string {
  const a = answer as Record<string, string | number | undefined>;
  switch (answer.variant) {
    case 'link':
      return `::: link-card ${a.title}${cardAttr('link', a.link)}${cardAttr('icon', a.icon)}\n${a.content}\n:::\n`;
    case 'image': {
      const attrs = ['image', 'title', 'href', 'author', 'date', 'description']
        .map((k) => cardAttr(k, a[k]))
        .join('');
      return `::: image-card${attrs}\n${a.content ? `${a.content}\n` : ''}:::\n`;
    }
    case 'repo': {
      const visibility = a.visibility === 'Public' ? '' : cardAttr('visibility', a.visibility);
      return `::: repo-card ${a.repo}${visibility}${cardAttr('link', a.link)}\n${a.content}\n:::\n`;
    }
    case 'grid':
      return `:::: card-grid${cardGridColsAttr(answer)}\n\n${sampleCards(2)}\n\n::::\n`;
    case 'masonry':
      return `:::: card-masonry${cardAttr('cols', a.cols)}${cardAttr('gap', a.gap)}\n\n${sampleCards(2)}\n\n::::\n`;
    default:
      return '';
  }
}

abstract class CardDialog extends DialogForm {
  abstract readonly heading: string;

  override title(): string {
    return this.heading;
  }
}

/** The link card's dialog. */
export class LinkCardDialog extends CardDialog {
  readonly heading = '链接卡片';

  override hint(): string {
    return '整卡可点击跳转；icon 为左侧小图，也可用 image 别名';
  }

  fields(): readonly DialogField[] {
    return [
      { name: 'title', label: '标题', required: true, defaultValue: '链接标题', placeholder: '链接标题' },
      { name: 'link', label: '链接', type: 'url', required: true, placeholder: 'https://example.com/docs' },
      { name: 'icon', label: '图标（可选）', type: 'url', placeholder: 'https://example.com/icon.png' },
      {
        name: 'content',
        label: '正文',
        type: 'textarea',
        rows: 4,
        defaultValue: '卡片正文',
        placeholder: '卡片正文（支持 Markdown）',
      },
    ];
  }

  toResult(values: DialogValues): DialogData | null {
    const title = trimmed(values.title);
    const link = trimmed(values.link);
    if (!title || !link) return null;
    return {
      variant: 'link',
      title,
      link,
      ...optional('icon', values.icon),
      content: trimmed(values.content) || '链接卡片描述',
    };
  }
}

/** The image card's dialog. */
export class ImageCardDialog extends CardDialog {
  readonly heading = '图片卡片';

  override hint(): string {
    return 'description 为属性描述；正文区域可作为备用描述段落';
  }

  fields(): readonly DialogField[] {
    return [
      {
        name: 'image',
        label: '图片地址',
        type: 'url',
        required: true,
        placeholder: 'https://example.com/photo.webp',
      },
      { name: 'title', label: '标题', required: true, defaultValue: '图片标题', placeholder: '图片标题' },
      { name: 'href', label: '标题链接（可选）', type: 'url', placeholder: 'https://example.com' },
      { name: 'author', label: '作者（可选）', placeholder: 'Jane Doe' },
      { name: 'date', label: '日期（可选）', placeholder: '2024/08/16' },
      { name: 'description', label: '描述属性（可选）', placeholder: '简短描述' },
      {
        name: 'content',
        label: '正文描述（可选）',
        type: 'textarea',
        rows: 3,
        placeholder: '较长描述段落，优先于 description 属性渲染',
      },
    ];
  }

  toResult(values: DialogValues): DialogData | null {
    const image = trimmed(values.image);
    const title = trimmed(values.title);
    if (!image || !title) return null;
    const rest = ['href', 'author', 'date', 'description', 'content'].map((k) => optional(k, values[k]));
    return Object.assign({ variant: 'image', image, title }, ...rest) as DialogData;
  }
}

/** The repository card's dialog. */
export class RepoCardDialog extends CardDialog {
  readonly heading = '仓库卡片';

  override hint(): string {
    return '仓库格式 owner/repo，如 acme/markdown-tools';
  }

  fields(): readonly DialogField[] {
    return [
      { name: 'repo', label: '仓库', required: true, defaultValue: 'owner/repo', placeholder: 'owner/repo' },
      {
        name: 'link',
        label: '自定义链接（可选）',
        type: 'url',
        placeholder: `默认 ${DEFAULT_REPO_SERVICE_ORIGINS.repoPageBase}/owner/repo`,
      },
      {
        name: 'visibility',
        label: '可见性',
        type: 'select',
        options: [
          { value: 'Public', label: 'Public' },
          { value: 'Private', label: 'Private' },
        ],
        defaultValue: 'Public',
      },
      { name: 'content', label: '仓库描述', type: 'textarea', rows: 3, defaultValue: '仓库描述' },
    ];
  }

  override validate(values: DialogValues): string | null {
    return trimmed(values.repo).includes('/') ? null : '仓库格式须为 owner/repo';
  }

  toResult(values: DialogValues): DialogData | null {
    const repo = trimmed(values.repo);
    if (!repo) return null;
    return {
      variant: 'repo',
      repo,
      ...optional('link', values.link),
      visibility: trimmed(values.visibility) || 'Public',
      content: trimmed(values.content) || '仓库描述',
    };
  }
}

/** The card grid's dialog. */
export class CardGridDialog extends CardDialog {
  readonly heading = '卡片网格';

  override hint(): string {
    return '响应式列数可分别设置 sm/md/lg';
  }

  fields(): readonly DialogField[] {
    return [
      {
        name: 'colsMode',
        label: '列数模式',
        type: 'select',
        options: [
          { value: 'responsive', label: '响应式列数' },
          { value: 'uniform', label: '统一列数' },
        ],
        defaultValue: 'responsive',
      },
      { name: 'colsUniform', label: '统一列数（1–3）', defaultValue: '2', placeholder: '2' },
      { name: 'colsSm', label: '小屏列数 sm', defaultValue: '1', placeholder: '1' },
      { name: 'colsMd', label: '中屏列数 md', defaultValue: '2', placeholder: '2' },
      { name: 'colsLg', label: '大屏列数 lg', defaultValue: '3', placeholder: '3' },
    ];
  }

  toResult(values: DialogValues): DialogData | null {
    const colsMode = trimmed(values.colsMode) || 'responsive';
    if (colsMode === 'uniform')
      return { variant: 'grid', colsMode, colsUniform: parseCount(values.colsUniform, 2, 3) };
    return {
      variant: 'grid',
      colsMode,
      colsSm: parseCount(values.colsSm, 1, 3),
      colsMd: parseCount(values.colsMd, 2, 3),
      colsLg: parseCount(values.colsLg, 3, 3),
    };
  }
}

/** The masonry grid's dialog. */
export class CardMasonryDialog extends CardDialog {
  readonly heading = '瀑布流';

  fields(): readonly DialogField[] {
    return [
      { name: 'cols', label: '列数（1–3）', required: true, defaultValue: '3', placeholder: '3' },
      { name: 'gap', label: '间距（px）', required: true, defaultValue: '16', placeholder: '16' },
    ];
  }

  toResult(values: DialogValues): DialogData | null {
    return { variant: 'masonry', cols: parseCount(values.cols, 3, 3), gap: parseCount(values.gap, 16) };
  }
}

const cardDialogs: ReadonlyMap<string, CardDialog> = new Map<string, CardDialog>([
  ['link', new LinkCardDialog()],
  ['image', new ImageCardDialog()],
  ['repo', new RepoCardDialog()],
  ['grid', new CardGridDialog()],
  ['masonry', new CardMasonryDialog()],
]);

/** Renders the card dialog of the props' variant; an unknown variant is a programming error. */
export function renderCardDialog(container: HTMLElement, props: DialogProps, handlers: DialogHandlers) {
  const dialog = cardDialogs.get(String(props.variant));
  if (!dialog) throw new Error(`Unsupported card dialog variant: ${String(props.variant)}`);
  return dialog.render(container, props, handlers);
}

/** Writes a card: the plain card at once, the others from their dialog. */
export class CardCommand implements EditorCommand {
  readonly dialogType = 'card';
  readonly renderDialog = renderCardDialog;

  constructor(readonly variant: CardVariant) {}

  execute(view: EditorView, _payload: unknown, ctx: CommandContext): Promise<boolean> {
    if (this.variant === 'basic') {
      insertBlock(view, `::: card 卡片标题\n${selectedText(view) || '卡片正文'}\n:::\n`);
      return Promise.resolve(true);
    }
    return runDialog<DialogData>(view, ctx, this.dialogType, { variant: this.variant }, (v, answer) => {
      insertBlock(v, buildCardMarkdown(answer));
      return true;
    });
  }
}

/** The six card commands by id. */
export const cardCommands: readonly (readonly [string, EditorCommand])[] = [
  ['card', new CardCommand('basic')],
  ['linkCard', new CardCommand('link')],
  ['imageCard', new CardCommand('image')],
  ['repoCard', new CardCommand('repo')],
  ['cardGrid', new CardCommand('grid')],
  ['cardMasonry', new CardCommand('masonry')],
];

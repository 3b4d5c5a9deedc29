import type { EditorView } from '@codemirror/view';
import type { LinkReference } from '../markdown/inline/link-reference';
import { REF_PREFIX, type ParserStore } from '../markdown/parser-store';
import { DialogForm, type DialogField, type DialogValues } from '../workbench/dialog-form';
import type { DialogData, DialogProps } from '../workbench/dialog-renderer';
import {
  attachSuggestions,
  bindCustomIdToggle,
  chosenId,
  NEW_ID_OPTION,
  optional,
  runDialog,
  selectedText,
  shortened,
  trimmed,
} from './dialog-command';
import type { CommandContext, EditorCommand } from './editor-command';
import { separatedBlockLead, replaceMainSelection } from './primitives';
import { titlePart } from './link';

/** The link reference definitions of the last parse, sorted by id. */
export function listLinkRefs(store: ParserStore | null | undefined): LinkReference[] {
  if (!store) return [];
  const refs: LinkReference[] = [];
  for (const [key, value] of store.getAll()) {
    if (!key.startsWith(REF_PREFIX) || !value || typeof value !== 'object') continue;
    const ref = value as Partial<LinkReference>;
    if (!ref.href) continue;
    refs.push({ id: ref.id || key.slice(REF_PREFIX.length), href: ref.href, title: ref.title ?? '' });
  }
  return refs.sort((a, b) => a.id.localeCompare(b.id));
}

/** A reference id made of the text: lower case, blanks as "-", only ASCII letters, digits, "_" and "-". */
export function slugifyRefId(text: string): string {
  const slug = text
    .trim()
    .toLowerCase()
    .replace(/\s+/g, '-')
    .replace(/[^a-z0-9_-]/g, '');
  return slug || 'ref';
}

function shortAddress(href: string): string {
  return shortened(href, 40, '…', '无链接');
}

function refsOf(props: DialogProps): LinkReference[] {
  return Array.isArray(props.linkRefs) ? (props.linkRefs as LinkReference[]) : [];
}

/** The dialog of a reference-style link. */
export class LinkReferenceDialog extends DialogForm {
  override title(): string {
    return '插入引用式链接';
  }

  override hint(): string {
    return '生成 [文本][标识]；可选取文档中已有的链接引用定义';
  }

  override className(): string {
    return 'dreva-dialog-form--link-reference';
  }

  fields(props: DialogProps): readonly DialogField[] {
    const refs = refsOf(props);
    const text: DialogField = { name: 'text', label: '链接文本', required: true, placeholder: '显示文字' };
    if (refs.length === 0) {
      return [text, { name: 'customRefId', label: '引用标识', required: true, placeholder: 'demo-ref' }];
    }
    return [
      text,
      {
        name: 'selectedRefId',
        label: '选择已有引用',
        type: 'select',
        required: true,
        options: [
          ...refs.map((ref) => ({ value: ref.id, label: `${ref.id} — ${shortAddress(ref.href)}` })),
          { value: NEW_ID_OPTION, label: '新建引用标识…' },
        ],
      },
      { name: 'customRefId', label: '引用标识', hidden: true, placeholder: '输入新的引用标识' },
    ];
  }

  override onMount(form: HTMLFormElement, props: DialogProps): (() => void) | void {
    if (refsOf(props).length > 0) return bindCustomIdToggle(form, 'selectedRefId', 'customRefId');
  }

  toResult(values: DialogValues): DialogData | null {
    const text = trimmed(values.text);
    const refId = chosenId(values.selectedRefId, values.customRefId);
    return text && refId ? { text, refId } : null;
  }
}

/** The dialog of a link reference definition. */
export class LinkRefDefDialog extends DialogForm {
  override title(): string {
    return '插入链接引用定义';
  }

  override hint(): string {
    return '生成 [标识]: url "标题"，供引用式链接使用';
  }

  fields(): readonly DialogField[] {
    return [
      { name: 'label', label: '引用标识', required: true, placeholder: 'demo-ref' },
      { name: 'url', label: '链接', type: 'url', required: true },
      { name: 'title', label: '标题（可选）' },
    ];
  }

  override onMount(form: HTMLFormElement, props: DialogProps): void {
    const options = refsOf(props).map((ref) => ({ value: ref.id, text: shortAddress(ref.href) }));
    attachSuggestions(form, 'label', 'dreva-link-ref-ids', options);
  }

  toResult(values: DialogValues): DialogData | null {
    const url = trimmed(values.url);
    const label = trimmed(values.label);
    return url && label ? { label, url, ...optional('title', values.title) } : null;
  }
}

/** A command whose dialog offers the link references of the last parse. */
export class StoreDialogCommand implements EditorCommand {
  readonly renderDialog;

  constructor(
    readonly dialogType: string,
    dialog: DialogForm,
    readonly apply: (view: EditorView, answer: DialogData) => boolean,
    readonly buildProps: (view: EditorView, refs: LinkReference[]) => DialogProps,
  ) {
    this.renderDialog = dialog.render.bind(dialog);
  }

  execute(view: EditorView, _payload: unknown, ctx: CommandContext): Promise<boolean> {
    if (!ctx.eventBus) return Promise.resolve(false);
    const props = this.buildProps(view, listLinkRefs(ctx.getStore?.()));
    return runDialog(view, ctx, this.dialogType, props, this.apply);
  }
}

/** `[text][id]` with an id picked from the document's definitions or a new one. */
export const linkReferenceCommand = new StoreDialogCommand(
  'linkReference',
  new LinkReferenceDialog(),
  (view, answer) => {
    replaceMainSelection(view, `[${String(answer.text)}][${String(answer.refId)}]`);
    return true;
  },
  (view, refs) => {
    const s = selectedText(view);
    const props: DialogProps = { linkRefs: refs, text: s };
    if (refs.some((ref) => ref.id === s)) props.selectedRefId = s;
    else if (s) props.customRefId = slugifyRefId(s);
    return props;
  },
);

/** `[label]: url "title"` on a line of its own. */
export const linkRefDefCommand = new StoreDialogCommand(
  'linkRefDef',
  new LinkRefDefDialog(),
  (view, answer) => {
    const title = trimmed(answer.title) || undefined;
    const definition = `[${trimmed(answer.label)}]: ${trimmed(answer.url)}${titlePart(title)}\n`;
    // A definition cannot interrupt a paragraph: under a text line it would be plain text.
    replaceMainSelection(view, separatedBlockLead(view) + definition);
    return true;
  },
  (_view, refs) => ({ linkRefs: refs }),
);

import type { EditorView } from '@codemirror/view';
import { LazyImport } from '../core/lazy-import';
import { FRONT_MATTER_KEY, isFrontMatterFence } from '../dialect/front-matter/front-matter-keys';
import type { ParserStore } from '../markdown/parser-store';
import { DialogForm, type DialogField, type DialogValues } from '../workbench/dialog-form';
import type { DialogData, DialogProps } from '../workbench/dialog-renderer';
import {
  bindCustomIdToggle,
  chosenId,
  NEW_ID_OPTION,
  runDialog,
  selectedText,
  trimmed,
} from './dialog-command';
import type { CommandContext, EditorCommand } from './editor-command';
import { findFrontmatter, replaceFrontmatter, replaceMainSelection } from './primitives';

const SAMPLE_YAML = 'title: 标题\ndescription: 描述\n';

/** The YAML parser that checks the dialog's text, loaded when the dialog first opens. */
export const dialogYaml = new LazyImport(() => import('yaml'));

function isMapping(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

// YAML pasted with its own fences would put a fence inside the front matter.
function withoutFences(text: string): string {
  const lines = text.trim().split('\n');
  if (lines.length > 0 && isFrontMatterFence(lines[0]!)) lines.shift();
  if (lines.length > 0 && isFrontMatterFence(lines[lines.length - 1]!)) lines.pop();
  return lines.join('\n').trim();
}

/** The dialog's message for a front-matter text, or null when it is a YAML mapping. */
export function validateFrontmatterYaml(text: string): string | null {
  const yaml = withoutFences(text);
  if (yaml === '') return 'YAML 不能为空';
  // The command loads the parser before it opens the dialog.
  const parser = dialogYaml.current;
  if (!parser) throw new Error('the YAML parser is not loaded');
  let value: unknown;
  try {
    value = parser.parse(yaml);
  } catch (error) {
    const message = error instanceof Error ? error.message : '';
    return '无效的 YAML 格式：' + (message || '语法错误');
  }
  return isMapping(value) ? null : '无效的 YAML 格式：根节点必须是键值对对象';
}

/** The front-matter block for a YAML text, followed by one empty line. */
export function buildFrontmatterBlock(yaml: string): string {
  return `---\n${yaml.trim()}\n---\n\n`;
}

/** The dotted paths of a mapping's leaves, sorted as the web view sorts text. */
export function flattenFrontmatterPaths(mapping: Record<string, unknown>, prefix = ''): string[] {
  const paths: string[] = [];
  for (const [key, value] of Object.entries(mapping)) {
    const path = prefix ? `${prefix}.${key}` : key;
    if (isMapping(value)) paths.push(...flattenFrontmatterPaths(value, path));
    else paths.push(path);
  }
  return paths.sort((a, b) => a.localeCompare(b));
}

/** The variable paths of the front matter of the last parse. */
export function listFrontmatterVars(store: ParserStore | null | undefined): string[] {
  const entry = store?.get(FRONT_MATTER_KEY);
  return isMapping(entry) ? flattenFrontmatterPaths(entry) : [];
}

/** The YAML dialog; it replaces the front matter or writes a new one at the top. */
export class FrontmatterDialog extends DialogForm {
  override prepareProps(props: DialogProps): DialogProps {
    return typeof props.yaml === 'string' ? props : { ...props, yaml: SAMPLE_YAML };
  }

  override title(): string {
    return '文档头（YAML）';
  }

  override hint(): string {
    return '插入到文档顶部，替换已有 frontmatter';
  }

  override submitText(): string {
    return '插入到顶部';
  }

  fields(): readonly DialogField[] {
    return [{ name: 'yaml', label: 'YAML', type: 'textarea', rows: 10, required: true }];
  }

  override validate(values: DialogValues): string | null {
    return validateFrontmatterYaml(String(values.yaml ?? ''));
  }

  toResult(values: DialogValues): DialogData | null {
    const yaml = withoutFences(String(values.yaml ?? ''));
    return yaml ? { yaml } : null;
  }
}

/** The dialog of a front-matter variable reference. */
export class FrontmatterVarDialog extends DialogForm {
  override title(): string {
    return '插入变量引用';
  }

  override hint(): string {
    return '生成 [[变量路径]]；可选取文档 frontmatter 中已有字段';
  }

  override className(): string {
    return 'dreva-dialog-form--frontmatter-var';
  }

  fields(props: DialogProps): readonly DialogField[] {
    const paths = Array.isArray(props.frontmatterVars) ? (props.frontmatterVars as string[]) : [];
    const custom = { name: 'customVar', label: '变量路径', placeholder: 'title 或 author.name' };
    if (paths.length === 0) return [{ ...custom, required: true, defaultValue: 'title' }];
    return [
      {
        name: 'selectedVar',
        label: '选择已有变量',
        type: 'select',
        required: true,
        options: [
          ...paths.map((path) => ({ value: path, label: path })),
          { value: NEW_ID_OPTION, label: '自定义路径…' },
        ],
      },
      { ...custom, hidden: true },
    ];
  }

  override onMount(form: HTMLFormElement): (() => void) | void {
    return bindCustomIdToggle(form, 'selectedVar', 'customVar');
  }

  toResult(values: DialogValues): DialogData | null {
    const path = chosenId(values.selectedVar, values.customVar);
    return path ? { path } : null;
  }
}

const frontmatterDialog = new FrontmatterDialog();
const frontmatterVarDialog = new FrontmatterVarDialog();

/** Edits the document's front matter in a dialog that checks the YAML. */
export class FrontmatterCommand implements EditorCommand {
  readonly dialogType = 'frontmatter';
  readonly renderDialog = frontmatterDialog.render.bind(frontmatterDialog);

  async execute(view: EditorView, _payload: unknown, ctx: CommandContext): Promise<boolean> {
    if (!dialogYaml.current) await dialogYaml.load();
    const found = findFrontmatter(view.state.doc.toString());
    const props = found ? { yaml: found.yaml } : {};
    return runDialog<DialogData>(view, ctx, this.dialogType, props, (v, answer) => {
      replaceFrontmatter(v, buildFrontmatterBlock(String(answer.yaml)));
      return true;
    });
  }
}

/** Inserts "[[path]]" with a path of the document's front matter or a typed one. */
export class FrontmatterVarCommand implements EditorCommand {
  readonly dialogType = 'frontmatterVar';
  readonly renderDialog = frontmatterVarDialog.render.bind(frontmatterVarDialog);

  execute(view: EditorView, _payload: unknown, ctx: CommandContext): Promise<boolean> {
    const paths = listFrontmatterVars(ctx.getStore?.());
    const s = selectedText(view).trim();
    const props: DialogProps = { frontmatterVars: paths };
    if (s) props[paths.includes(s) ? 'selectedVar' : 'customVar'] = s;
    return runDialog<DialogData>(view, ctx, this.dialogType, props, (v, answer) => {
      replaceMainSelection(v, `[[${trimmed(answer.path)}]]`);
      return true;
    });
  }
}

/** Appends "{.className}" after the selection, "className" selected. */
export const htmlAttrCommand: EditorCommand = {
  execute(view) {
    const { from, to, empty } = view.state.selection.main;
    const at = empty ? from : to;
    view.dispatch({
      changes: { from: at, insert: '{.className}' },
      selection: { anchor: at + 2, head: at + 11 },
      scrollIntoView: true,
    });
    return true;
  },
};

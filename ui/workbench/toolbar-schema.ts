import type { EventBus } from '../core/event-bus';
import { builtinThemes } from '../styles/themes';

/** What the in-page toolbar hands to an item's own click handler. */
export interface ToolbarContext {
  eventBus: EventBus;
  /** Emits "editor:command" for the id, then focuses the source editor. */
  execute(id: string): void;
  /** Focuses the source editor. */
  focus(): void;
}

/** One node of the menu and toolbar tree: a button (the command of its id), a menu or a separator. */
export interface ToolbarItem {
  /** Unique in the tree; for a button the command id. */
  id: string;
  /** "button" when absent. */
  type?: 'button' | 'menu' | 'separator';
  label?: string;
  /** Tooltip in the page, and header line of an opened menu panel. */
  title?: string;
  /** SVG markup replacing the built-in icon in the page. */
  icon?: string;
  /** The items of a menu, in display order. */
  children?: ToolbarItem[];
  /** On a top-level item: offered in the overflow menu of a narrow window instead of the row. */
  mobileOverflow?: boolean;
  /** Called by the in-page toolbar instead of emitting the command. */
  onClick?: (context: ToolbarContext) => void;
}

/** Label of each built-in theme. */
export const themeLabels: Readonly<Record<string, string>> = {
  default: '默认',
  claude: 'Claude',
  github: 'GitHub',
  sablo: 'Sablo',
  latex: 'LaTeX',
  vue: 'Vue',
  notion: 'Notion',
};

/** The five AI command ids; the part after "ai-" is the AI action. */
export const aiCommandIds: readonly string[] = [
  'ai-polish',
  'ai-proofread',
  'ai-translate',
  'ai-summarize',
  'ai-custom',
];

/** Id prefix of the theme commands. */
export const THEME_COMMAND_PREFIX = 'theme-';

/** One button per theme id, in the given order (the built-in themes when none are given). */
export function buildThemeItems(ids: readonly string[] = builtinThemes): ToolbarItem[] {
  return ids.map((id) => {
    const label = Object.hasOwn(themeLabels, id) ? themeLabels[id]! : id;
    return { id: `${THEME_COMMAND_PREFIX}${id}`, label, title: `切换为 ${label} 主题` };
  });
}

function button(id: string, label: string, title?: string): ToolbarItem {
  return title === undefined ? { id, label } : { id, label, title };
}

function separator(id: string): ToolbarItem {
  return { id, type: 'separator' };
}

function menu(id: string, label: string, title: string | undefined, children: ToolbarItem[]): ToolbarItem {
  return title === undefined
    ? { id, type: 'menu', label, children }
    : { id, type: 'menu', label, title, children };
}

/** The six top-level menus: the command vocabulary of the native menu and the in-page toolbar. */
export const toolbarSchema: readonly ToolbarItem[] = [
  menu('textFormat', '格式', '行内格式', [
    button('bold', '加粗', '加粗'),
    button('italic', '斜体', '斜体'),
    button('strikethrough', '删除线', '删除线'),
    button('code', '行内代码', '行内代码'),
    separator('formatSep1'),
    menu('highlightMenu', '高亮', '高亮颜色选择', [
      button('highlight', '默认', '==默认=='),
      button('highlightNote', '说明 (Note)', '==说明=={.note}'),
      button('highlightTip', '提示 (Tip)', '==提示=={.tip}'),
      button('highlightImportant', '重要 (Important)', '==重要=={.important}'),
      button('highlightWarning', '警告 (Warning)', '==警告=={.warning}'),
      button('highlightCaution', '谨慎 (Caution)', '==谨慎=={.caution}'),
      button('highlightDanger', '危险 (Danger)', '==危险=={.danger}'),
    ]),
    button('spoiler', '剧透', '!!剧透!!'),
    button('sup', '上标', '^上标^'),
    button('sub', '下标', '~下标~'),
    separator('formatSep2'),
    button('comment', '行内注释', '%%注释%%（跨行按行拆分）'),
    button('math', '行内公式', '$行内公式$'),
    button('htmlAttr', '属性', '在选区后追加 {.class}'),
  ]),
  menu('structure', '结构', '标题 / 列表 / 块级语法', [
    menu('heading', '标题', 'ATX 标题', [
      button('heading1', '一级标题'),
      button('heading2', '二级标题'),
      button('heading3', '三级标题'),
      button('heading4', '四级标题'),
      button('heading5', '五级标题'),
      button('heading6', '六级标题'),
    ]),
    button('unorderedList', '无序列表'),
    button('orderedList', '有序列表'),
    menu('taskListMenu', '任务列表', undefined, [
      button('taskList', '待办'),
      button('taskInProgress', '进行中'),
      button('taskDeferred', '延期'),
      button('taskEarly', '提前'),
      button('taskCancelled', '取消'),
      button('taskUrgent', '紧急'),
      button('taskDone', '已完成'),
    ]),
    button('blockquote', '引用'),
    separator('structureSep1'),
    menu('codeBlockMenu', '代码块', undefined, [
      button('codeBlockBasic', '基础围栏'),
      button('codeBlockTitle', '带文件名'),
      button('codeBlockHighlight', '行号高亮'),
      button('codeBlockCollapse', '折叠长代码'),
    ]),
    button('mathBlock', '块级公式'),
    button('commentBlock', '块级注释'),
    button('horizontalRule', '分隔线'),
    separator('structureSep2'),
    menu('frontmatterMenu', '文档头', 'YAML Frontmatter / 变量引用', [
      // The \n are the two characters backslash and n: the tooltip shows them as they are.
      button('frontmatter', 'YAML 文档头', '---\\ntitle: ...\\n---'),
      button('frontmatterVar', '变量引用', '[[变量名]]'),
    ]),
  ]),
  menu('insert', '插入', '链接 / 媒体 / 图表', [
    button('link', '链接'),
    menu('linkRefMenu', '链接引用', undefined, [
      button('linkReference', '引用式链接', '[文本][标识]'),
      button('linkRefDef', '链接引用定义', '[标识]: url'),
    ]),
    button('image', '图片'),
    button('table', '表格'),
    menu('media', '媒体', undefined, [
      button('video', '视频'),
      button('audio', '音频'),
      button('iframe', '嵌入页'),
    ]),
    separator('insertSep1'),
    button('mermaid', 'Mermaid', '插入 Mermaid 图表'),
    button('echarts', 'ECharts', '插入 ECharts 图表'),
    separator('insertSep2'),
    button('emoji', 'Emoji'),
    button('badge', '徽章'),
    menu('footnoteMenu', '脚注', undefined, [
      button('footnoteRef', '插入引用'),
      button('footnoteDef', '插入定义'),
      button('footnoteBoth', '引用 + 定义'),
    ]),
  ]),
  {
    ...menu('components', '组件', '扩展 UI 区块', [
      menu('alertMenu', 'GitHub 告警', undefined, [
        button('alertNote', '说明'),
        button('alertTip', '提示'),
        button('alertImportant', '重要'),
        button('alertWarning', '警告'),
        button('alertCaution', '谨慎'),
      ]),
      menu('containerMenu', '自定义容器', undefined, [
        button('containerTip', '提示'),
        button('containerWarning', '警告'),
        button('containerNote', '说明'),
        button('containerInfo', '信息'),
        button('containerImportant', '重要'),
        button('containerCaution', '谨慎'),
        button('containerDanger', '危险'),
        separator('containerSep1'),
        button('containerCenter', '居中'),
        button('containerLeft', '左对齐'),
        button('containerRight', '右对齐'),
        button('containerJustify', '两端对齐'),
      ]),
      menu('cards', '卡片', undefined, [
        button('card', '基础卡片'),
        button('linkCard', '链接卡片'),
        button('imageCard', '图片卡片'),
        button('repoCard', '仓库卡片'),
        button('cardGrid', '卡片网格'),
        button('cardMasonry', '瀑布流'),
      ]),
      separator('componentsSep1'),
      button('tabs', '选项卡'),
      button('steps', '步骤条'),
      menu('timelineMenu', '时间线', undefined, [
        button('timelineContainer', '插入时间线容器'),
        button('timelineNode', '插入时间节点'),
      ]),
      menu('collapseMenu', '折叠面板', undefined, [
        button('collapseDefault', '手风琴（默认折叠）'),
        button('collapseExpanded', '手风琴（默认展开）'),
        button('collapseExpand', '多面板展开', '::: collapse expand'),
      ]),
      separator('componentsSep2'),
      menu('fields', '字段', undefined, [button('field', '单个字段'), button('fieldGroup', '字段组')]),
    ]),
    mobileOverflow: true,
  },
  menu('ai', 'AI', 'AI 助手', [
    button('ai-polish', '智能润色', '智能润色'),
    button('ai-proofread', '纠错校对', '纠错校对'),
    button('ai-translate', '翻译文本', '翻译文本'),
    button('ai-summarize', '生成摘要', '生成摘要'),
    button('ai-custom', '自定义', '自定义'),
  ]),
  { ...menu('themeMenu', '主题', '切换渲染主题', buildThemeItems()), mobileOverflow: true },
];

/** Every item of a tree, depth first, each item before its children. */
export function* walkToolbarItems(items: readonly ToolbarItem[]): Generator<ToolbarItem> {
  for (const item of items) {
    yield item;
    if (item.children) yield* walkToolbarItems(item.children);
  }
}

/** The ids of the tree's buttons, depth first. */
export function toolbarButtonIds(items: readonly ToolbarItem[] = toolbarSchema): string[] {
  return [...walkToolbarItems(items)]
    .filter((item) => (item.type ?? 'button') === 'button')
    .map((item) => item.id);
}

import type { ToolbarItem } from './toolbar-schema';

// One filled path per icon on a 24 by 24 grid; frames are cut out with the even-odd rule.
const PATHS = {
  bold: 'M7 4h6a4 4 0 0 1 2.8 6.9A4.5 4.5 0 0 1 13.5 20H7zm3 3v4h3a2 2 0 0 0 0-4zm0 7v3h3.5a1.5 1.5 0 0 0 0-3z',
  italic: 'M10 4h8v3h-2.6l-3 10H15v3H7v-3h2.6l3-10H10z',
  strikethrough: 'M7 4h10v3h-3.5v3h-3V7H7zM3 11h18v2H3zm7.5 3h3v6h-3z',
  inlineCode: 'M8.6 6.6 10 8l-4 4 4 4-1.4 1.4L3.2 12zm6.8 0 5.4 5.4-5.4 5.4L14 16l4-4-4-4z',
  highlight: 'M14.5 3.5l6 6L11 19H5v-6zM3 21h18v2H3z',
  spoiler: 'M2 6h20v12H2zm2 2v8h16V8zm1 9.6L18.6 4 20 5.4 6.4 19z',
  superscript:
    'M3 7h2.5L8 11l2.5-4H13l-3.7 5.5L13 18h-2.5L8 14l-2.5 4H3l3.7-5.5zM15 3h5v4h-3v1h3v2h-5V6h3V5h-3z',
  subscript:
    'M3 5h2.5L8 9l2.5-4H13l-3.7 5.5L13 16h-2.5L8 12l-2.5 4H3l3.7-5.5zM15 14h5v4h-3v1h3v2h-5v-4h3v-1h-3z',
  comment: 'M4 3h16a2 2 0 0 1 2 2v11a2 2 0 0 1-2 2H9l-5 4v-4a2 2 0 0 1-2-2V5a2 2 0 0 1 2-2z',
  attribute:
    'M9 3v2H8a1 1 0 0 0-1 1v4l-2 2 2 2v4a1 1 0 0 0 1 1h1v2H8a3 3 0 0 1-3-3v-3.2L2.8 12 5 9.2V6a3 3 0 0 1 3-3zm6 0h1a3 3 0 0 1 3 3v3.2l2.2 2.8-2.2 2.8V18a3 3 0 0 1-3 3h-1v-2h1a1 1 0 0 0 1-1v-4l2-2-2-2V6a1 1 0 0 0-1-1h-1z',
  formula: 'M5 3h14v4h-2V5H8.4l5.6 7-5.6 7H17v-2h2v4H5v-1.5L11.2 12 5 4.5z',
  structure: 'M3 3h18v5H3zm0 7h8v11H3zm10 0h8v11h-8z',
  heading: 'M4 4h3v7h10V4h3v16h-3v-6H7v6H4z',
  bulletedList: 'M3 5h3v3H3zm5 0h13v3H8zM3 11h3v3H3zm5 0h13v3H8zm-5 6h3v3H3zm5 0h13v3H8z',
  numberedList:
    'M3 3h2v5H4V4H3zm5 1h13v3H8zm-5 6h3v1.5L4.6 13H6v1H3v-1.5L4.4 11H3zm5 1h13v3H8zm-5 6h3v4H3v-1h2v-.5H4v-1h1V18H3zm5 0h13v3H8z',
  task: 'M3 3h18v18H3zm2 2v14h14V5zm1.6 7L8 10.6l2.5 2.5L16 7.6 17.4 9l-6.9 6.9z',
  quotation: 'M4 6h6v6l-3 6H4l2.5-6H4zm10 0h6v6l-3 6h-3l2.5-6H14z',
  codeBlock:
    'M2 4h20v16H2zm2 2v12h16V6zm4.6 2.6L10 10l-2 2 2 2-1.4 1.4L5.2 12zm6.8 0 3.4 3.4-3.4 3.4L14 14l2-2-2-2z',
  rule: 'M2 10.5h20v3H2zM6 5h2v2H6zm5 0h2v2h-2zm5 0h2v2h-2zM6 17h2v2H6zm5 0h2v2h-2zm5 0h2v2h-2z',
  frontMatter: 'M5 2h10l5 5v15H5zm2 2v5h8V4zm0 8v2h10v-2zm0 4v2h10v-2z',
  insert: 'M12 2a10 10 0 1 1 0 20 10 10 0 0 1 0-20zm-1 5v4H7v2h4v4h2v-4h4v-2h-4V7z',
  link: 'M8 7h3v2H8a3 3 0 0 0 0 6h3v2H8A5 5 0 0 1 8 7zm5 0h3a5 5 0 0 1 0 10h-3v-2h3a3 3 0 0 0 0-6h-3zm-4 4h6v2H9z',
  image: 'M3 4h18v16H3zm2 2v9.6l4-4 3 3 3-4 4 5.4V6zm4 1a2 2 0 1 1-.01 0z',
  table: 'M3 3h18v18H3zm2 2v4h6V5zm8 0v4h6V5zm-8 6v8h6v-8zm8 0v8h6v-8z',
  video: 'M2 5h14v14H2zm15 4 5-3v12l-5-3z',
  audio: 'M9 3h12v13.5a3.5 3.5 0 1 1-2-3.2V7h-8v9.5A3.5 3.5 0 1 1 9 13.3z',
  embeddedPage: 'M2 3h20v18H2zm2 5v11h16V8zm1-3v2h2V5zm3 0v2h2V5z',
  diagram: 'M9 2h6v5h-2v3h6v4h2v6h-6v-6h2v-2H7v2h2v6H3v-6h2v-4h6V7H9z',
  chart: 'M3 20h18v2H3zM5 11h3v8H5zm5-6h3v14h-3zm5 3h3v11h-3z',
  emoji:
    'M12 2a10 10 0 1 1 0 20 10 10 0 0 1 0-20zM8.5 8a1.5 1.5 0 1 0 .01 0zm7 0a1.5 1.5 0 1 0 .01 0zM7 14a5 5 0 0 0 10 0z',
  badge: 'M2 8h20v8H2zm2 2v4h7v-4z',
  footnote: 'M3 5h12v2H3zm0 5h12v2H3zm0 5h8v2H3zM17 3h4v2h-1v5h-2V5h-1zM3 19h18v2H3z',
  components: 'M3 3h8v8H3zm10 0h8v8h-8zM3 13h8v8H3zm10 0h8v8h-8z',
  alert: 'M12 2 23 21H1zm-1 7v6h2V9zm0 8v2h2v-2z',
  container: 'M3 3h18v18H3zm2 2v14h14V5zm2 2h10v2H7zm0 4h10v2H7zm0 4h6v2H7z',
  card: 'M2 5h20v14H2zm2 2v3h16V7z',
  repository: 'M6 2h14v16H7.5a1.5 1.5 0 0 0 0 3H20v1H7.5A3.5 3.5 0 0 1 4 18.5V4a2 2 0 0 1 2-2zm3 3v2h8V5z',
  cardGrid: 'M3 3h8v8H3zm10 0h8v5h-8zM3 13h8v8H3zm10-3h8v11h-8z',
  tabSet: 'M2 4h8v3h12v14H2zm2 5v10h16V9z',
  steps: 'M5 9a3 3 0 1 1-.01 0zm7 0a3 3 0 1 1-.01 0zm7 0a3 3 0 1 1-.01 0zM8 11.5h1v1H8zm7 0h1v1h-1z',
  timeline: 'M6 3h2v18H6zM10 5h11v3H10zm0 6h11v3H10zm0 6h11v3H10z',
  collapse: 'M3 4h18v3H3zm0 13h18v3H3zm9-8 4 5H8z',
  field: 'M3 5h6v3H3zm8 0h10v3H11zM3 11h6v3H3zm8 0h10v3H11zm-8 6h6v3H3zm8 0h10v3H11z',
  ai: 'M12 2l2.4 6.6L21 11l-6.6 2.4L12 20l-2.4-6.6L3 11l6.6-2.4zM19 16l1 2.5 2.5 1-2.5 1L19 23l-1-2.5-2.5-1 2.5-1z',
  polish: 'M3 19.6 15.6 7 17 8.4 4.4 21zM17 2l1 2.5 2.5 1-2.5 1L17 9l-1-2.5-2.5-1 2.5-1z',
  proofread: 'M9 16.2 4.8 12l-1.4 1.4L9 19 21 7l-1.4-1.4z',
  translate:
    'M2 4h10v2H8v1.6c1.7 1 2.9 2.5 3.5 4.4l-1.9.7A6 6 0 0 0 8 10.3V14H6v-3.7A7 7 0 0 1 3.4 12.6L2.5 11A5.2 5.2 0 0 0 6 7.3V6H2zm13 5h3l5 12h-2.4l-1-2.5h-6.2l-1 2.5H10zm1.5 2.6-2.2 4.9h4.4z',
  summary: 'M4 4h16v3H4zm0 6h16v3H4zm0 6h9v3H4z',
  customPrompt: 'M2 4h20v16H2zm2 2v12h16V6zm2.6 2.6L10 12l-3.4 3.4L5.2 14l2-2-2-2zM11 14h6v2h-6z',
  theme:
    'M12 2a10 10 0 1 0 0 20 2 2 0 0 0 1.5-3.3 2 2 0 0 1 1.5-3.3H18a4 4 0 0 0 4-4A10 10 0 0 0 12 2zM7 9.5a1.5 1.5 0 1 0 .01 0zm3.5-3.5a1.5 1.5 0 1 0 .01 0zm4.5 0a1.5 1.5 0 1 0 .01 0zm3 3.5a1.5 1.5 0 1 0 .01 0z',
  more: 'M5 10a2 2 0 1 1-.01 0zm7 0a2 2 0 1 1-.01 0zm7 0a2 2 0 1 1-.01 0z',
  fallback: 'M6 6h12v12H6zm2 2v8h8V8z',
} as const;

/** Names of the toolbar's icons. */
export type ToolbarIconName = keyof typeof PATHS;

/** The inline SVG of a named icon. */
export function toolbarIcon(name: ToolbarIconName): string {
  return (
    '<svg viewBox="0 0 24 24" width="18" height="18" class="dreva-toolbar-icon" aria-hidden="true">' +
    `<path fill="currentColor" fill-rule="evenodd" d="${PATHS[name]}"/></svg>`
  );
}

function table(rows: readonly [ToolbarIconName, readonly string[]][]): ReadonlyMap<string, ToolbarIconName> {
  return new Map(rows.flatMap(([icon, ids]) => ids.map((id) => [id, icon] as const)));
}

/** Icons of the menus, by id. */
const MENU_ICONS = table([
  ['bold', ['textFormat']],
  ['highlight', ['highlightMenu']],
  ['structure', ['structure']],
  ['heading', ['heading']],
  ['task', ['taskListMenu']],
  ['codeBlock', ['codeBlockMenu']],
  ['frontMatter', ['frontmatterMenu']],
  ['insert', ['insert']],
  ['link', ['linkRefMenu']],
  ['video', ['media']],
  ['footnote', ['footnoteMenu']],
  ['components', ['components']],
  ['alert', ['alertMenu']],
  ['container', ['containerMenu']],
  ['card', ['cards']],
  ['timeline', ['timelineMenu']],
  ['collapse', ['collapseMenu']],
  ['field', ['fields']],
  ['ai', ['ai']],
  ['theme', ['themeMenu']],
]);

/** Icons of the commands, by id (also of commands without a menu entry). */
const COMMAND_ICONS = table([
  ['bold', ['bold']],
  ['italic', ['italic']],
  ['strikethrough', ['strikethrough']],
  ['inlineCode', ['code']],
  ['highlight', ['highlight']],
  ['spoiler', ['spoiler']],
  ['superscript', ['sup']],
  ['subscript', ['sub']],
  ['comment', ['comment']],
  ['attribute', ['htmlAttr']],
  ['formula', ['math', 'mathBlock']],
  ['heading', ['heading1', 'heading2', 'heading3', 'heading4', 'heading5', 'heading6']],
  ['bulletedList', ['unorderedList']],
  ['numberedList', ['orderedList']],
  ['task', ['taskList', 'taskInProgress', 'taskDeferred', 'taskEarly', 'taskCancelled', 'taskUrgent']],
  ['quotation', ['blockquote']],
  ['codeBlock', ['codeBlock', 'enhancedCode']],
  ['rule', ['horizontalRule']],
  ['frontMatter', ['frontmatter']],
  ['link', ['link', 'linkCard']],
  ['image', ['image', 'imageCard']],
  ['table', ['table']],
  ['video', ['video']],
  ['audio', ['audio']],
  ['embeddedPage', ['iframe']],
  ['diagram', ['mermaid']],
  ['chart', ['echarts']],
  ['emoji', ['emoji']],
  ['badge', ['badge']],
  ['footnote', ['footnoteRef', 'footnoteDef', 'footnote']],
  ['alert', ['alert']],
  ['container', ['container']],
  ['card', ['card']],
  ['repository', ['repoCard']],
  ['cardGrid', ['cardGrid', 'cardMasonry']],
  ['tabSet', ['tabs']],
  ['steps', ['steps']],
  ['timeline', ['timelineContainer', 'timelineNode', 'timeline']],
  ['collapse', ['collapseDefault', 'collapseExpanded', 'collapseExpand', 'collapse']],
  ['field', ['field', 'fieldGroup']],
  ['polish', ['ai-polish']],
  ['proofread', ['ai-proofread']],
  ['translate', ['ai-translate']],
  ['summary', ['ai-summarize']],
  ['customPrompt', ['ai-custom']],
  ['theme', ['setTheme']],
]);

/** The name of an item's built-in icon. */
export function toolbarIconName(id: string): ToolbarIconName {
  // Exact ids come before the prefix rules, so the five AI items keep their own icons.
  const exact = MENU_ICONS.get(id) ?? COMMAND_ICONS.get(id);
  if (exact) return exact;
  if (id.startsWith('theme-')) return 'theme';
  if (id.startsWith('ai-')) return 'ai';
  return 'fallback';
}

/** The SVG markup of an item: its own icon, else the built-in one of its id. */
export function resolveToolbarIcon(item: Pick<ToolbarItem, 'id' | 'icon'>): string {
  return item.icon ?? toolbarIcon(toolbarIconName(item.id));
}

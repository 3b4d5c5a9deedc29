import { aiProviderPresets } from '../ai/provider-presets';
import { aiDefaultTemperatures, aiSystemPrompts } from '../ai/prompts';
import { settingsThemeOrder } from '../styles/themes';

/** A JSON value as the settings file holds it. */
export type SettingValue =
  null | boolean | number | string | SettingValue[] | { [key: string]: SettingValue };

/** One settings field of the form, bound to one settings key, with the key's built-in default. */
export interface SettingsField {
  key: string;
  default: SettingValue;
  label: string;
  type: 'checkbox' | 'select' | 'text' | 'number' | 'textarea';
  options?: readonly { value: string; label: string }[];
  hint?: string;
  emptyMeans?: string;
  builtin?: string;
}

/** A group of fields on a page. */
export interface SettingsGroup {
  title?: string;
  hint?: string;
  fields: readonly SettingsField[];
}

/** One page of the settings dialog. */
export interface SettingsPage {
  id: string;
  label: string;
  hint: string;
  groups: readonly SettingsGroup[];
}

const options = (pairs: readonly (readonly [string, string])[]) =>
  pairs.map(([value, label]) => ({ value, label }));
const t = aiDefaultTemperatures;

/** The four pages of the settings dialog: the thirty settings keys, each with its field and default. */
export const settingsSchema = [
  {
    id: 'global',
    label: '全局',
    hint: '作用于整个窗口。',
    groups: [
      {
        fields: [
          {
            key: 'ui.appearance',
            default: 'auto',
            label: '明暗模式',
            type: 'select',
            options: options([
              ['auto', '自动（跟随系统）'],
              ['light', '浅色'],
              ['dark', '深色'],
            ]),
            hint: '导出的 HTML / PDF 始终是浅色',
          },
          {
            key: 'ui.theme',
            default: 'default',
            label: '主题',
            type: 'select',
            options: settingsThemeOrder.map((id) => ({ value: id, label: id })),
            hint: '同时决定编辑区的语法高亮和预览区的排版',
          },
          {
            key: 'ui.layout',
            default: 'split',
            label: '启动布局',
            type: 'select',
            options: options([
              ['split', '分栏（编辑 + 预览）'],
              ['edit', '仅编辑'],
              ['preview', '仅预览'],
            ]),
            hint: '窗口打开时的分栏方式',
          },
          {
            key: 'ui.sidebar',
            default: true,
            label: '显示侧边栏',
            type: 'checkbox',
            hint: '窗口左侧的大纲与文件列表，宽度可直接拖拽',
          },
          {
            key: 'ui.statusbar',
            default: true,
            label: '显示状态栏',
            type: 'checkbox',
            hint: '窗口底部的字数与光标位置',
          },
        ],
      },
    ],
  },
  {
    id: 'editor',
    label: '编辑区域',
    hint: '只影响左侧的 Markdown 源码编辑区。',
    groups: [
      {
        fields: [
          {
            key: 'ui.lineNumbers',
            default: true,
            label: '显示行号',
            type: 'checkbox',
            hint: '编辑区左侧的行号，和预览区代码块的行号是两个设置',
          },
          {
            key: 'editor.shortcuts',
            default: true,
            label: '启用默认快捷键',
            type: 'checkbox',
            hint: '加粗、标题、列表等编辑命令的快捷键；关闭后菜单加速键与编辑区内快捷键一并禁用。文件类（保存/打开）不受影响',
          },
        ],
      },
      {
        title: '图片上传',
        hint: '在编辑区粘贴或拖入图片时如何处理。文档必须先保存，否则没有落盘位置。',
        fields: [
          {
            key: 'upload.mode',
            default: 'off',
            label: '上传方式',
            type: 'select',
            options: options([
              ['off', '关闭（不处理）'],
              ['local', '存到本地目录'],
              ['script', '自定义脚本'],
              ['picgo', 'PicGo'],
              ['upic', 'uPic'],
            ]),
          },
          {
            key: 'upload.directory',
            default: 'assets',
            label: '本地目录',
            type: 'text',
            hint: '「存到本地目录」方式：相对文档所在目录，正文里插入相对路径',
          },
          {
            key: 'upload.script',
            default: '',
            label: '脚本路径',
            type: 'text',
            emptyMeans: '「自定义脚本」方式必填',
            hint: '按 Typora 约定调用「脚本 图片路径」，脚本需在首行输出图片 URL',
          },
          {
            key: 'upload.picgoPath',
            default: '',
            label: 'PicGo 路径',
            type: 'text',
            emptyMeans: '/Applications/PicGo.app/Contents/MacOS/PicGo 或 PATH 中的 picgo',
          },
          {
            key: 'upload.upicPath',
            default: '',
            label: 'uPic 路径',
            type: 'text',
            emptyMeans: '/Applications/uPic.app/Contents/MacOS/uPic',
          },
          {
            key: 'upload.timeoutMs',
            default: 60000,
            label: '上传超时（毫秒）',
            type: 'number',
            hint: '等待上传命令返回的最长时间',
          },
        ],
      },
    ],
  },
  {
    id: 'preview',
    label: '预览区域',
    hint: '影响右侧预览，以及导出的 HTML / PDF 和复制到公众号的结果。',
    groups: [
      {
        fields: [
          {
            key: 'ui.previewMaxWidth',
            default: 800,
            label: '正文最大宽度（px）',
            type: 'number',
            hint: '「仅预览」布局和导出时生效；分栏布局下宽度由窗口决定',
          },
          {
            key: 'render.headingSlug',
            default: true,
            label: '标题锚点',
            type: 'checkbox',
            hint: '给标题生成 id，导出 HTML 后可用 #锚点 跳转',
          },
        ],
      },
      {
        title: '代码块',
        fields: [
          {
            key: 'render.codeEnhanced',
            default: true,
            label: '增强渲染',
            type: 'checkbox',
            hint: '语言顶栏、复制按钮、行高亮、折叠、图表；关闭后输出朴素代码块',
          },
          {
            key: 'render.codeLineNumbers',
            default: true,
            label: '显示行号',
            type: 'checkbox',
            hint: '预览区代码块左侧的行号',
          },
          {
            key: 'render.codeWrap',
            default: false,
            label: '自动换行',
            type: 'checkbox',
            hint: '关闭时超长的行改为横向滚动',
          },
        ],
      },
    ],
  },
  {
    id: 'ai',
    label: 'AI 助手',
    hint: '编辑区选中文本后可用的 AI 动作，走 OpenAI 兼容的 chat/completions 接口。',
    groups: [
      {
        title: '连接',
        fields: [
          {
            key: 'ai.enabled',
            default: false,
            label: '启用 AI',
            type: 'checkbox',
            hint: '关闭后编辑区不再出现 AI 动作',
          },
          {
            key: 'ai.provider',
            default: 'openai',
            label: '供应商',
            type: 'select',
            options: aiProviderPresets.map((preset) => ({ value: preset.id, label: preset.label })),
            hint: '决定下面两项留空时使用的预设',
          },
          { key: 'ai.endpoint', default: '', label: 'Endpoint', type: 'text', hint: '留空使用供应商预设' },
          { key: 'ai.model', default: '', label: '模型', type: 'text', hint: '留空使用供应商默认模型' },
          { key: 'ai.apiKey', default: '', label: 'API Key', type: 'text' },
        ],
      },
      {
        title: '请求参数',
        fields: [
          {
            key: 'ai.temperature',
            default: -1,
            label: '温度',
            type: 'number',
            hint: `-1 表示按动作内置（润色 ${t.polish} / 校对 ${t.proofread} / 翻译 ${t.translate} / 摘要 ${t.summarize}）`,
          },
          {
            key: 'ai.thinking',
            default: false,
            label: '思考模式',
            type: 'checkbox',
            hint: '默认关闭（润色等场景更快）。OpenAI 推理模型无法关闭；选「自定义」时按 Endpoint 域名识别供应商',
          },
        ],
      },
      {
        title: '提示词',
        hint: '留空使用内置提示词；改回和内置一致时也记为空。',
        fields: (
          [
            ['polish', '润色'],
            ['proofread', '校对'],
            ['translate', '翻译'],
            ['summarize', '摘要'],
            ['custom', '自定义'],
          ] as const
        ).map(([action, label]) => ({
          key: `ai.prompt.${action}` as const,
          default: '',
          label,
          type: 'textarea' as const,
          builtin: aiSystemPrompts[action],
        })),
      },
    ],
  },
] as const satisfies readonly SettingsPage[];

type SchemaField = (typeof settingsSchema)[number]['groups'][number]['fields'][number];

/** A settings key: the key of one field of the schema. */
export type SettingKey = SchemaField['key'];

/** Every field of the schema, page by page. */
export const settingsFields: readonly SettingsField[] = (settingsSchema as readonly SettingsPage[]).flatMap(
  (page) => page.groups.flatMap((group) => group.fields),
);

/** Every settings key with its built-in default, in the schema's order. */
export const defaultSettings = Object.fromEntries(
  settingsFields.map((field) => [field.key, field.default]),
) as Readonly<Record<SettingKey, SettingValue>>;

// The settings keys with their built-in defaults, and the values older versions filled in by
// themselves. Both tables are walked in their written order.

/** A JSON value as the settings file holds it. */
export type SettingValue =
  null | boolean | number | string | SettingValue[] | { [key: string]: SettingValue };

/** The thirty settings keys and their defaults, in the order of the settings schema. */
export const defaultSettings = {
  'ui.layout': 'split',
  'ui.theme': 'default',
  'ui.appearance': 'auto',
  'ui.statusbar': true,
  'ui.sidebar': true,
  'ui.lineNumbers': true,
  'editor.shortcuts': true,
  'ui.previewMaxWidth': 800,
  'render.codeEnhanced': true,
  'render.codeLineNumbers': true,
  'render.codeWrap': false,
  'render.headingSlug': true,
  'upload.mode': 'off',
  'upload.directory': 'assets',
  'upload.script': '',
  'upload.picgoPath': '',
  'upload.upicPath': '',
  'upload.timeoutMs': 60000,
  'ai.enabled': false,
  'ai.provider': 'openai',
  'ai.endpoint': '',
  'ai.model': '',
  'ai.apiKey': '',
  'ai.temperature': -1,
  'ai.thinking': false,
  'ai.prompt.polish': '',
  'ai.prompt.proofread': '',
  'ai.prompt.translate': '',
  'ai.prompt.summarize': '',
  'ai.prompt.custom': '',
} as const satisfies Record<string, SettingValue>;

/** A key of the defaults table. */
export type SettingKey = keyof typeof defaultSettings;

/** The one key whose value lives in the credential store, not in the settings file. */
export const API_KEY_SETTING = 'ai.apiKey';

/** Name of the settings file in the program's data folder. */
export const SETTINGS_FILE = 'dreva-config.json';

/** Values older versions wrote on their own; a stored value strictly equal to one is dropped at load. */
export const legacyAutofilledSettings: readonly (readonly [SettingKey, SettingValue])[] = [
  ['ai.endpoint', 'https://api.openai.com/v1'],
  ['ai.model', 'gpt-4o-mini'],
  ['ai.temperature', 0.7],
  [
    'ai.prompt.polish',
    '你是一个专业的文本编辑。请对以下文本进行润色，改善其表达的流畅度和语感，纠正生硬的表述。请保持原文的 Markdown 格式不变，仅输出润色后的文本，不要输出任何解释性的废话：\n\n',
  ],
  [
    'ai.prompt.proofread',
    '你是一个专业的校对员。请对以下文本进行错别字和语病校对，修正错误的标点符号。请保持原文的 Markdown 格式不变，仅输出校对后的文本，不要输出任何解释性的废话：\n\n',
  ],
  [
    'ai.prompt.translate',
    '你是一个专业的翻译。请将以下文本翻译为流畅的目标语言（中文翻译为英文，外文翻译为中文）。请保持原文的 Markdown 格式不变，仅输出翻译结果，不要输出任何解释性的废话：\n\n',
  ],
  [
    'ai.prompt.summarize',
    '请提取以下文本的核心内容，生成一份简明扼要的摘要，并保留关键信息。仅输出摘要，不要输出任何解释性的废话：\n\n',
  ],
  ['ai.prompt.custom', '请根据以下指令处理文本，仅输出处理结果：\n\n'],
];

// The OpenAI-compatible chat-completion services the settings offer. The order is the order of
// the settings list and of the host match of a custom endpoint.

/** JSON members copied into the request body to switch a model's reasoning off. */
export type ThinkingOffFields = Readonly<Record<string, unknown>>;

/** One provider of the settings' provider list. */
export interface AiProviderPreset {
  /** The value of `ai.provider`. */
  id: string;
  /** The text of the settings form's provider list. */
  label: string;
  /** The full chat-completions URL; empty for "custom". */
  endpoint: string;
  /** The model used when `ai.model` is empty; may be empty. */
  defaultModel: string;
  /** A text that recognises the provider inside a custom endpoint (lower case). */
  host?: string;
  /** The members that switch the provider's reasoning off. */
  thinkingOff?: ThinkingOffFields;
}

/** The id of the provider whose endpoint the user types and whose reasoning switch is guessed from it. */
export const CUSTOM_PROVIDER = 'custom';

/** The providers, in the order of the settings list. */
export const aiProviderPresets: readonly AiProviderPreset[] = [
  {
    id: 'openai',
    label: 'OpenAI (ChatGPT)',
    endpoint: 'https://api.openai.com/v1/chat/completions',
    defaultModel: 'gpt-4o-mini',
    host: 'api.openai.com',
  },
  {
    id: 'openrouter',
    label: 'OpenRouter',
    endpoint: 'https://openrouter.ai/api/v1/chat/completions',
    defaultModel: 'openai/gpt-4o-mini',
    host: 'openrouter.ai',
    thinkingOff: { reasoning: { enabled: false } },
  },
  {
    id: 'gemini',
    label: 'Google Gemini',
    endpoint: 'https://generativelanguage.googleapis.com/v1beta/openai/chat/completions',
    defaultModel: 'gemini-2.5-flash',
    host: 'generativelanguage.googleapis.com',
    thinkingOff: { reasoning_effort: 'none' },
  },
  {
    id: 'deepseek',
    label: 'DeepSeek',
    endpoint: 'https://api.deepseek.com/v1/chat/completions',
    defaultModel: 'deepseek-chat',
    host: 'api.deepseek.com',
    thinkingOff: { thinking: { type: 'disabled' } },
  },
  {
    id: 'moonshot',
    label: 'Moonshot (Kimi)',
    endpoint: 'https://api.moonshot.cn/v1/chat/completions',
    defaultModel: 'moonshot-v1-8k',
    host: 'moonshot.cn',
    thinkingOff: { thinking: { type: 'disabled' } },
  },
  {
    id: 'zhipu',
    label: '智谱 GLM',
    endpoint: 'https://open.bigmodel.cn/api/paas/v4/chat/completions',
    defaultModel: 'glm-4.5-air',
    host: 'bigmodel.cn',
    thinkingOff: { thinking: { type: 'disabled' } },
  },
  {
    id: 'volcengine',
    label: '火山引擎 / 豆包',
    endpoint: 'https://ark.cn-beijing.volces.com/api/v3/chat/completions',
    defaultModel: '',
    host: 'volces.com',
    thinkingOff: { thinking: { type: 'disabled' } },
  },
  {
    id: 'dashscope',
    label: '阿里云百炼 / 通义',
    endpoint: 'https://dashscope.aliyuncs.com/compatible-mode/v1/chat/completions',
    defaultModel: 'qwen-plus',
    host: 'aliyuncs.com',
    thinkingOff: { enable_thinking: false },
  },
  {
    id: 'siliconflow',
    label: 'SiliconFlow',
    endpoint: 'https://api.siliconflow.cn/v1/chat/completions',
    defaultModel: 'Qwen/Qwen3-8B',
    host: 'siliconflow',
    thinkingOff: { enable_thinking: false },
  },
  {
    id: 'ollama',
    label: 'Ollama / vLLM 等自建',
    // The address, not the name: a local server often listens on IPv4 only.
    endpoint: 'http://127.0.0.1:11434/v1/chat/completions',
    defaultModel: 'llama3.2',
    thinkingOff: { chat_template_kwargs: { enable_thinking: false } },
  },
  { id: CUSTOM_PROVIDER, label: '自定义（按地址识别）', endpoint: '', defaultModel: '' },
];

/** Sent for a custom endpoint that no preset recognises: the two switches that most servers accept. */
export const thinkingOffFallback: ThinkingOffFields = {
  chat_template_kwargs: { enable_thinking: false },
  reasoning: { enabled: false },
};

/** The preset of a provider id; an id outside the table (a hand-edited file) is read as "custom". */
export function providerPreset(id: string): AiProviderPreset {
  return aiProviderPresets.find((preset) => preset.id === id) ?? customPreset();
}

function customPreset(): AiProviderPreset {
  return aiProviderPresets.find((preset) => preset.id === CUSTOM_PROVIDER)!;
}

/** The fields that switch reasoning off for the provider, a custom endpoint recognised by its host. */
export function resolveThinkingOff(provider: string, endpoint: string): ThinkingOffFields | undefined {
  const preset = providerPreset(provider);
  if (preset.id !== CUSTOM_PROVIDER) return preset.thinkingOff;
  const url = endpoint.toLowerCase();
  const match = aiProviderPresets.find((row) => row.host && url.includes(row.host));
  return match ? match.thinkingOff : thinkingOffFallback;
}

import { describe, expect, it } from 'vitest';
import {
  aiProviderPresets,
  providerPreset,
  resolveThinkingOff,
  thinkingOffFallback,
} from './provider-presets';

describe('aiProviderPresets', () => {
  it('lists the providers in the settings order, cloud endpoints on https, the local one on the loopback', () => {
    expect(aiProviderPresets.map((p) => p.id)).toEqual([
      'openai',
      'openrouter',
      'gemini',
      'deepseek',
      'moonshot',
      'zhipu',
      'volcengine',
      'dashscope',
      'siliconflow',
      'ollama',
      'custom',
    ]);
    for (const preset of aiProviderPresets.slice(0, 9)) {
      const url = new URL(preset.endpoint);
      expect(url.protocol).toBe('https:');
      expect(url.hostname.includes(preset.host!), preset.id).toBe(true);
      expect(url.pathname.endsWith('/chat/completions')).toBe(true);
    }
    expect(providerPreset('ollama').endpoint).toBe('http://127.0.0.1:11434/v1/chat/completions');
  });

  it('reads an unknown provider id as custom', () => {
    expect(providerPreset('no-such')).toBe(providerPreset('custom'));
  });
});

describe('resolveThinkingOff', () => {
  it.each([
    ['openai', '', undefined],
    ['openrouter', '', { reasoning: { enabled: false } }],
    ['gemini', '', { reasoning_effort: 'none' }],
    ['zhipu', 'https://example.org/ignored-for-presets', { thinking: { type: 'disabled' } }],
    ['dashscope', '', { enable_thinking: false }],
    ['ollama', '', { chat_template_kwargs: { enable_thinking: false } }],
    ['custom', 'https://Gateway.SiliconFlow.example/v1/chat/completions', { enable_thinking: false }],
    ['custom', 'https://API.OPENAI.COM/v1/chat/completions', undefined],
    ['custom', 'https://proxy.example/moonshot.cn/v1', { thinking: { type: 'disabled' } }],
    ['custom', 'http://127.0.0.1:8000/v1/chat/completions', thinkingOffFallback],
    ['custom', '', thinkingOffFallback],
    ['no-such', 'https://openrouter.ai/api/v1/chat/completions', { reasoning: { enabled: false } }],
  ])('%s with %j', (provider, endpoint, expected) => {
    expect(resolveThinkingOff(provider, endpoint)).toEqual(expected);
  });

  it('keeps the fallback members in their order', () => {
    expect(JSON.stringify(thinkingOffFallback)).toBe(
      '{"chat_template_kwargs":{"enable_thinking":false},"reasoning":{"enabled":false}}',
    );
  });
});

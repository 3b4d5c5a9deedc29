// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { aiSystemPrompts } from '../ai/prompts';
import { apiKeyUnsaved, ConfigStore } from './config-store';
import { SETTINGS_FILE } from './settings-file';
import { FakeHost } from '../host/fake-host';
import { setHostTransport } from '../host/invoke';
import { readSettingsForm, SettingsDialog } from './settings-dialog';
import { defaultSettings, settingsFields } from './settings-schema';

let host: FakeHost;

beforeEach(() => {
  host = new FakeHost();
  setHostTransport(host.transport);
  document.body.innerHTML = '<div id="dreva-root"><div class="dreva"></div></div>';
});
afterEach(() => setHostTransport(null));

async function store(file: Record<string, unknown> = {}, credential: string | null = null) {
  host.seedSettings(SETTINGS_FILE, file);
  host.credential = credential;
  const config = new ConfigStore();
  await config.load();
  return config;
}

const control = (key: string) => document.querySelector<HTMLInputElement>(`[data-key="${key}"]`)!;
const setValue = (key: string, value: string) => {
  const el = control(key);
  el.value = value;
  el.dispatchEvent(new Event('change'));
};

describe('settings schema', () => {
  it('covers every settings key once', () => {
    const keys = settingsFields.map((f) => f.key);
    expect(keys).toHaveLength(30);
    expect(Object.keys(defaultSettings)).toEqual(keys);
  });

  it('lists the built-in themes in its own order, github before claude', () => {
    const field = settingsFields.find((f) => f.key === 'ui.theme')!;
    expect(field.options!.map((o) => o.value)).toEqual([
      'default',
      'github',
      'claude',
      'sablo',
      'latex',
      'vue',
      'notion',
    ]);
  });
});

describe('readSettingsForm', () => {
  it.each([
    ['upload.timeoutMs', '', undefined],
    ['upload.timeoutMs', '1e3', 1000],
    ['ai.temperature', '-0.5', -0.5],
    ['ui.previewMaxWidth', ' 900 ', 900],
    ['upload.directory', '  assets  ', '  assets  '],
    ['ai.prompt.polish', `  ${aiSystemPrompts.polish}\n`, ''],
    ['ai.prompt.polish', '<b>mine</b>', '<b>mine</b>'],
  ])('%s typed %j reads %j', async (key, typed, value) => {
    const dialog = new SettingsDialog(await store(), () => {});
    dialog.open();
    setValue(key, typed);
    const values = readSettingsForm(document.querySelector('.dreva-dialog-host')!);
    expect(values[key]).toBe(value);
    expect(key in values).toBe(value !== undefined);
  });

  it('reads a disabled checkbox and the fields of hidden pages', async () => {
    const dialog = new SettingsDialog(
      await store({ 'ai.provider': 'openai', 'ai.thinking': true }),
      () => {},
    );
    dialog.open();
    expect(control('ai.thinking').disabled).toBe(true);
    const values = readSettingsForm(document.querySelector('.dreva-dialog-host')!);
    expect(values['ai.thinking']).toBe(true);
    expect(Object.keys(values)).toHaveLength(30);
  });
});

describe('SettingsDialog', () => {
  it.each([
    ['openai', true, 'https://api.openai.com/v1/chat/completions'],
    ['custom', false, '自定义供应商需手动填写'],
    ['volcengine', false, 'https://ark.cn-beijing.volces.com/api/v3/chat/completions'],
  ])(
    'provider %s: thinking disabled %s, endpoint placeholder %s',
    async (provider, disabled, placeholder) => {
      const dialog = new SettingsDialog(await store(), () => {});
      dialog.open();
      setValue('ai.provider', provider);
      expect(control('ai.thinking').disabled).toBe(disabled);
      expect(control('ai.endpoint').placeholder).toBe(placeholder);
      if (provider !== 'openai') expect(control('ai.model').placeholder).toBe('自定义供应商需手动填写');
    },
  );

  it('opens once, shows the key masked and in no attribute, and markup in a prompt literally', async () => {
    const dialog = new SettingsDialog(
      await store({ 'ai.prompt.custom': '<b>bold</b>' }, 'sk-secret'),
      () => {},
    );
    dialog.open();
    dialog.open();
    expect(document.querySelectorAll('.dreva-dialog-host')).toHaveLength(1);
    expect(control('ai.apiKey').type).toBe('password');
    expect(control('ai.apiKey').value).toBe('sk-secret');
    // A stylesheet can match attribute values: the key is the field's property only.
    expect(document.body.outerHTML).not.toContain('sk-secret');
    expect(control('ai.prompt.custom').value).toBe('<b>bold</b>');
    expect(document.querySelector('b')).toBeNull();
    // An empty prompt is shown as the built-in one, ready to edit.
    expect(control('ai.prompt.polish').value).toBe(aiSystemPrompts.polish);
  });

  it.each([
    ['fills the key field when the read answers', false, 'sk-late'],
    ['leaves a key typed before the read answered', true, 'sk-typed'],
  ])('opens before the keyring answers and %s', async (_case, typing, shown) => {
    host.seedSettings(SETTINGS_FILE, {});
    let answer: (key: string) => void = () => {};
    const read = new Promise((resolve) => (answer = resolve));
    const transport = host.transport;
    setHostTransport((command, args) => (command === 'credential_read' ? read : transport(command, args)));
    const config = new ConfigStore();
    await config.loadEntries();
    const dialog = new SettingsDialog(config, () => {});
    dialog.open();
    expect([dialog.isOpen(), control('ai.apiKey').value]).toEqual([true, '']);
    if (typing) setValue('ai.apiKey', 'sk-typed');
    answer('sk-late');
    await vi.waitFor(() => expect(config.getItem('ai.apiKey')).toBe('sk-late'));
    expect(control('ai.apiKey').value).toBe(shown);
  });

  it('saves in one write, writing only what changed, then closes and hands over', async () => {
    const config = await store({ 'ui.theme': 'github' }, 'sk-old');
    const saved = vi.fn();
    const dialog = new SettingsDialog(config, saved);
    dialog.open();
    host.calls.length = 0;
    setValue('ui.theme', 'vue');
    await dialog.save(document.querySelector('.dreva-dialog-host')!);
    expect(saved).toHaveBeenCalledOnce();
    expect(dialog.isOpen()).toBe(false);
    expect(config.getItem('ui.theme')).toBe('vue');
    // The key was not touched: the credential store is neither written nor cleared.
    expect(host.commandNames().filter((c) => c.startsWith('credential_'))).toEqual([]);
    expect(host.commandNames().filter((c) => c === 'store_save').length).toBeLessThanOrEqual(1);
  });

  it('a failed save shows its message and keeps the dialog with what was typed', async () => {
    const config = await store();
    const saved = vi.fn();
    const dialog = new SettingsDialog(config, saved);
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    dialog.open();
    setValue('ai.apiKey', 'sk-typed');
    host.failOn('credential_write', 'keyring locked');
    await dialog.save(document.querySelector('.dreva-dialog-host')!);
    expect(saved).not.toHaveBeenCalled();
    expect(dialog.isOpen()).toBe(true);
    expect(control('ai.apiKey').value).toBe('sk-typed');
    const shown = host.dialogs.filter((d) => d.kind === 'message');
    expect(shown.map((d) => d.options)).toEqual([
      { message: apiKeyUnsaved('keyring locked'), title: '设置未保存', kind: 'error' },
    ]);
    expect(JSON.stringify(errors.mock.calls)).not.toContain('sk-typed');
  });

  it.each([
    ['the key field', 'ai.apiKey', {}, true],
    ['a text field', 'ai.model', {}, true],
    ['a number field', 'upload.timeoutMs', {}, true],
    ['a prompt', 'ai.prompt.custom', {}, false],
    ['a checkbox', 'ai.enabled', {}, false],
    ['a field while an input method composes', 'ai.model', { isComposing: true }, false],
  ])('Enter in %s (%s) saves: %s', async (_name, key, init, saves) => {
    const saved = vi.fn();
    const dialog = new SettingsDialog(await store(), saved);
    dialog.open();
    setValue('ai.model', 'typed-model');
    const enter = new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true, ...init });
    control(key).dispatchEvent(enter);
    if (saves) await vi.waitFor(() => expect(saved).toHaveBeenCalledOnce());
    else await new Promise((r) => setTimeout(r, 0));
    expect(dialog.isOpen()).toBe(!saves);
    expect(enter.defaultPrevented).toBe(saves);
    expect(host.files.get(SETTINGS_FILE)!['ai.model']).toBe(saves ? 'typed-model' : undefined);
  });

  it('Escape closes without storing; the next opening shows the stored values', async () => {
    const config = await store({ 'ui.layout': 'edit' });
    const dialog = new SettingsDialog(config, () => {});
    dialog.open();
    setValue('ui.layout', 'preview');
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));
    expect(dialog.isOpen()).toBe(false);
    expect(document.querySelector('.dreva-dialog-host')!.classList.contains('is-closing')).toBe(true);
    dialog.open();
    expect(
      document.querySelectorAll('.dreva-dialog-host:not(.is-closing) [data-key="ui.layout"]'),
    ).toHaveLength(1);
    expect(
      (
        document.querySelector(
          '.dreva-dialog-host:not(.is-closing) [data-key="ui.layout"]',
        ) as HTMLSelectElement
      ).value,
    ).toBe('edit');
    expect(config.getItem('ui.layout')).toBe('edit');
  });

  it('holds the keyboard while open: its first field has the focus and the editor behind cannot take it', async () => {
    const editor = document.body.appendChild(document.createElement('textarea'));
    editor.focus();
    const dialog = new SettingsDialog(await store(), () => {});
    dialog.open();
    const first = [
      ...document.querySelectorAll<HTMLInputElement>('.dreva-dialog-panel :is(input, select, textarea)'),
    ].find((el) => !el.closest('[hidden]') && !el.disabled);
    expect(first).toBeDefined();
    expect(document.activeElement).toBe(first);
    editor.focus();
    expect(document.activeElement).toBe(first);
    dialog.close();
    editor.focus();
    expect(document.activeElement).toBe(editor);
  });

  it('page buttons show one page at a time', async () => {
    const dialog = new SettingsDialog(await store(), () => {});
    dialog.open();
    document.querySelector<HTMLElement>('[data-section="ai"]')!.click();
    const shown = [...document.querySelectorAll<HTMLElement>('.dreva-settings-page')].filter(
      (p) => !p.hidden,
    );
    expect(shown.map((p) => p.dataset.page)).toEqual(['ai']);
    expect(document.querySelector('.dreva-settings-nav-item.is-active')!.getAttribute('data-section')).toBe(
      'ai',
    );
  });

  it('refuses to open without a mount', async () => {
    document.body.innerHTML = '';
    expect(() => new SettingsDialog(new ConfigStore(), () => {}).open()).toThrow(
      'Missing dreva mount for settings dialog',
    );
  });
});

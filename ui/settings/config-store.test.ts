import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { FakeHost } from '../host/fake-host';
import { setHostTransport } from '../host/invoke';
import { apiKeyUnreadable, apiKeyUnsaved, ConfigStore } from './config-store';
import { legacyAutofilledSettings, SETTINGS_FILE } from './settings-file';

let host: FakeHost;

beforeEach(() => {
  host = new FakeHost();
  setHostTransport(host.transport);
});
afterEach(() => setHostTransport(null));

async function loaded(file: Record<string, unknown>, credential: string | null = null) {
  host.seedSettings(SETTINGS_FILE, file);
  host.credential = credential;
  const store = new ConfigStore();
  await store.load();
  return store;
}

const file = () => host.files.get(SETTINGS_FILE);
const writes = () => host.commandNames().filter((c) => !['store_load', 'credential_read'].includes(c));

describe('ConfigStore reading', () => {
  it('gives defaults before load, cached values after, null kept, unknown keys kept', async () => {
    const fresh = new ConfigStore();
    expect([fresh.getItem('ui.previewMaxWidth'), fresh.getItem('no.such')]).toEqual([800, undefined]);
    const store = await loaded({ 'ui.theme': 'github', 'ui.layout': null, 'x.extra': 3 });
    expect(store.getItem('ui.theme')).toBe('github');
    expect(store.getItem('ui.layout')).toBeNull();
    expect(store.getItem('x.extra')).toBe(3);
    expect(store.getItem('upload.timeoutMs')).toBe(60000);
    expect(file()).toEqual({ 'ui.theme': 'github', 'ui.layout': null, 'x.extra': 3 });
  });

  it('rejects load with the service text when the entries cannot be read', async () => {
    host.failOn('store_entries', 'store is corrupt');
    await expect(new ConfigStore().load()).rejects.toBe('store is corrupt');
  });
});

describe('ConfigStore legacy clean-up', () => {
  it.each(legacyAutofilledSettings.map(([key, value]) => ({ key, value })))(
    'drops the old automatic $key and saves once',
    async ({ key, value }) => {
      const store = await loaded({ [key]: value, 'ui.theme': 'vue' });
      expect(store.getItem(key)).toBe(key === 'ai.temperature' ? -1 : '');
      expect(file()).toEqual({ 'ui.theme': 'vue' });
      expect(writes()).toEqual(['store_entries', 'store_delete', 'store_save']);
    },
  );

  const polish = legacyAutofilledSettings.find(([k]) => k === 'ai.prompt.polish')![1] as string;
  it.each([
    ['ai.temperature', 0.8],
    ['ai.temperature', '0.7'],
    ['ai.model', 'gpt-4o-mini '],
    ['ai.prompt.polish', polish.trimEnd()],
    ['ai.prompt.polish', polish.replace('润色', '修改')],
  ])('keeps the near-miss %s = %j and writes nothing', async (key, value) => {
    const store = await loaded({ [key]: value });
    expect(store.getItem(key)).toBe(value);
    expect(writes()).toEqual(['store_entries']);
  });

  it('rejects load when a delete fails, the keys removed before staying removed', async () => {
    host.seedSettings(SETTINGS_FILE, {
      'ai.endpoint': 'https://api.openai.com/v1',
      'ai.model': 'gpt-4o-mini',
    });
    const store = new ConfigStore();
    let deletes = 0;
    const transport = host.transport;
    setHostTransport((command, args) => {
      if (command === 'store_delete' && deletes++ === 1) return Promise.reject('disk full');
      return transport(command, args);
    });
    await expect(store.load()).rejects.toBe('disk full');
    expect(store.getItem('ai.endpoint')).toBe('');
  });
});

describe('ConfigStore setMany', () => {
  it('writes in record order and saves once, also for an empty record', async () => {
    const store = await loaded({});
    host.calls.length = 0;
    await store.setMany({});
    expect(host.commandNames()).toEqual(['store_save']);
    host.calls.length = 0;
    await store.setMany({ 'ui.theme': 'latex', 'ui.layout': 'edit' });
    expect(host.calls.map((c) => [c.command, c.args.key])).toEqual([
      ['store_set', 'ui.theme'],
      ['store_set', 'ui.layout'],
      ['store_save', undefined],
    ]);
    expect(store.getItem('ui.layout')).toBe('edit');
    expect(file()).toEqual({ 'ui.theme': 'latex', 'ui.layout': 'edit' });
  });

  it('runs the credential write first and stores the key nowhere in the file', async () => {
    const store = await loaded({});
    host.calls.length = 0;
    await store.setMany({ 'ui.theme': 'vue', 'ai.apiKey': 'sk-new', 'ai.model': 'm' });
    expect(host.calls.map((c) => [c.command, c.args.key])).toEqual([
      ['credential_write', undefined],
      ['store_delete', 'ai.apiKey'],
      ['store_set', 'ui.theme'],
      ['store_set', 'ai.model'],
      ['store_save', undefined],
    ]);
    expect(host.credential).toBe('sk-new');
    expect(store.getItem('ai.apiKey')).toBe('sk-new');
    expect(file()).toEqual({ 'ui.theme': 'vue', 'ai.model': 'm' });
  });

  it('changes no setting when the credential write fails', async () => {
    const store = await loaded({ 'ui.theme': 'vue' });
    host.failOn('credential_write', 'no Secret Service');
    await expect(store.setMany({ 'ui.theme': 'github', 'ai.apiKey': 'sk-x' })).rejects.toThrow(
      apiKeyUnsaved('no Secret Service'),
    );
    expect([store.getItem('ui.theme'), store.getItem('ai.apiKey')]).toEqual(['vue', '']);
    expect(host.stores.get(SETTINGS_FILE)!.get('ui.theme')).toBe('vue');
  });

  it('deletes the credential entry for an emptied key', async () => {
    const store = await loaded({}, 'sk-old');
    await store.setMany({ 'ai.apiKey': '' });
    expect(host.credential).toBeNull();
    expect(store.getItem('ai.apiKey')).toBe('');
  });

  it('leaves the credential store alone when the key comes back as load left it', async () => {
    const store = await loaded({}, 'sk-old');
    host.calls.length = 0;
    await store.setMany({ 'ai.apiKey': 'sk-old', 'ui.sidebar': false });
    expect(host.commandNames()).toEqual(['store_set', 'store_save']);
  });

  // Each row: the key at load (null for none, "unreadable" for a failing read), the keys saved one
  // after another in one session, and what the credential store must hold at the end.
  it.each([
    ['set back to the loaded key', 'sk-old', ['sk-new', 'sk-old'], 'sk-old'],
    ['set and then cleared', null, ['sk-x', ''], null],
    ['cleared and then set back', 'sk-old', ['', 'sk-old'], 'sk-old'],
    ['set after a failed read, then cleared', 'unreadable', ['sk-x', ''], null],
  ])('writes a key %s', async (_case, atLoad, saved, held) => {
    if (atLoad === 'unreadable') host.failOn('credential_read', 'keyring locked');
    const store = await loaded({}, atLoad === 'unreadable' ? 'sk-kept' : atLoad);
    for (const key of saved) await store.setMany({ 'ai.apiKey': key });
    expect(host.credential).toBe(held);
    expect(store.getItem('ai.apiKey')).toBe(held ?? '');
  });

  it('does not delete the key after a failed read handed the dialog an empty field', async () => {
    host.failOn('credential_read', 'keyring locked');
    const store = await loaded({}, 'sk-kept');
    expect(store.getItem('ai.apiKey')).toBe('');
    await store.setMany({ 'ai.apiKey': '', 'ui.theme': 'sablo' });
    expect(host.credential).toBe('sk-kept');
    expect(host.commandNames()).not.toContain('credential_delete');
  });

  it('rejects with the first failing operation and skips the save', async () => {
    const store = await loaded({});
    host.failOn('store_set', 'store closed');
    host.calls.length = 0;
    await expect(store.setMany({ 'ui.theme': 'vue', 'ui.layout': 'edit' })).rejects.toBe('store closed');
    expect(host.commandNames()).toEqual(['store_set']);
    expect(store.getItem('ui.theme')).toBe('vue');
  });
});

describe('ConfigStore AI key migration at load', () => {
  it('moves a key found in the file to an empty credential store', async () => {
    const store = await loaded({ 'ai.apiKey': 'sk-file', 'ui.theme': 'vue' });
    expect(host.credential).toBe('sk-file');
    expect(file()).toEqual({ 'ui.theme': 'vue' });
    expect(store.getItem('ai.apiKey')).toBe('sk-file');
  });

  it('lets a key already in the credential store win and only deletes the file copy', async () => {
    const store = await loaded({ 'ai.apiKey': 'sk-file' }, 'sk-vault');
    expect(host.commandNames()).not.toContain('credential_write');
    expect(host.credential).toBe('sk-vault');
    expect(file()).toEqual({});
    expect(store.getItem('ai.apiKey')).toBe('sk-vault');
  });

  it.each([
    ['the write fails', 'credential_write' as const],
    ['the read fails', 'credential_read' as const],
  ])('keeps the file as it is and completes when %s', async (_case, command) => {
    host.failOn(command, 'no Secret Service');
    const store = await loaded({ 'ai.apiKey': 'sk-file' });
    expect(file()).toEqual({ 'ai.apiKey': 'sk-file' });
    expect(host.commandNames()).not.toContain('store_save');
    expect(store.getItem('ai.apiKey')).toBe('sk-file');
    // Saving the dialog unchanged must not drop the only copy of the key.
    await store.setMany({ 'ai.apiKey': 'sk-file' });
    expect(host.stores.get(SETTINGS_FILE)!.get('ai.apiKey')).toBe('sk-file');
  });

  it('reads the credential key when the file has none and writes nothing', async () => {
    const store = await loaded({ 'ui.theme': 'vue' }, 'sk-vault');
    expect(store.getItem('ai.apiKey')).toBe('sk-vault');
    expect(writes()).toEqual(['store_entries']);
  });

  it('never sends the key in any settings-store call', async () => {
    const store = await loaded({ 'ai.apiKey': 'sk-secret' });
    await store.setMany({ 'ai.apiKey': 'sk-secret-2', 'ui.theme': 'vue' });
    const leaked = host.calls.filter(
      (c) => c.command.startsWith('settings_store') && JSON.stringify(c.args).includes('sk-secret'),
    );
    expect(leaked).toEqual([]);
  });
});

describe('ConfigStore AI key at its first use', () => {
  // Holds every credential read until the test answers it, as a locked keyring does.
  function heldReads() {
    const answers: ((value: string | null) => void)[] = [];
    const transport = host.transport;
    setHostTransport((command, args) =>
      command === 'credential_read'
        ? new Promise((resolve) => answers.push(resolve))
        : transport(command, args),
    );
    return answers;
  }

  it('reads nothing with the entries, once for every use after, and again after a failed read', async () => {
    host.seedSettings(SETTINGS_FILE, {});
    host.credential = 'sk-vault';
    const store = new ConfigStore();
    await store.loadEntries();
    const reads = () => host.commandNames().filter((c) => c === 'credential_read');
    expect(reads()).toEqual([]);

    host.failOn('credential_read', 'keyring locked');
    await expect(store.ensureSecret()).rejects.toThrow(apiKeyUnreadable('keyring locked'));
    expect(store.getItem('ai.apiKey')).toBe('');
    host.failOn('credential_read', null);
    await Promise.all([store.ensureSecret(), store.ensureSecret(), store.loadSecret()]);
    await store.ensureSecret();
    expect(store.getItem('ai.apiKey')).toBe('sk-vault');
    expect(reads()).toEqual(['credential_read', 'credential_read']);
  });

  it.each([
    ['the read fails and the file holds a copy', { 'ai.apiKey': 'sk-file' }, 'keyring locked', 'sk-file'],
    ['the keyring holds no key', {}, null, ''],
  ])('a request goes on when %s', async (_case, settings, failure, key) => {
    host.seedSettings(SETTINGS_FILE, settings);
    if (failure) host.failOn('credential_read', failure);
    const store = new ConfigStore();
    await store.loadEntries();
    await store.ensureSecret();
    expect(store.getItem('ai.apiKey')).toBe(key);
  });

  it('a read that answers after the dialog wrote a key leaves the written key', async () => {
    host.seedSettings(SETTINGS_FILE, {});
    const answers = heldReads();
    const store = new ConfigStore();
    await store.loadEntries();
    const reading = store.loadSecret();
    await store.setMany({ 'ai.apiKey': 'sk-new' });
    answers[0]!('sk-old');
    await reading;
    expect([store.getItem('ai.apiKey'), host.credential]).toEqual(['sk-new', 'sk-new']);
  });
});

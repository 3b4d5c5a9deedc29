import { afterEach, describe, expect, it } from 'vitest';
import { Channel } from './channel';
import { FakeHost } from './fake-host';
import { invoke, setHostTransport } from './invoke';

describe('FakeHost menus', () => {
  afterEach(() => setHostTransport(null));

  it('installs a created menu and fires the activated action once', async () => {
    const host = new FakeHost();
    setHostTransport(host.transport);
    const fired: string[] = [];
    const items = [
      { text: '文件', items: [{ text: '新建', action: new Channel<null>(() => fired.push('new')) }] },
      { item: 'Separator' as const },
    ];
    const rid = await invoke('menu_new', { kind: 'Menu', options: { items } });
    await invoke('menu_set_as_app_menu', { rid });
    await invoke('resources_close', { rid });
    host.activateMenuItem('文件', '新建');
    expect(fired).toEqual(['new']);
    expect(() => host.activateMenuItem('文件')).toThrow('submenu');
    await expect(invoke('menu_set_as_app_menu', { rid })).rejects.toBe(`menu ${rid} not found`);
  });
});

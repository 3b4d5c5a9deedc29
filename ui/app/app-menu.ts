import { resolveShortcuts, shortcutToAccelerator } from '../editor/shortcuts/shortcuts';
import { Channel } from '../host/channel';
import type { MenuItemSpec } from '../host/commands';
import { invoke } from '../host/invoke';
import { toolbarSchema, type ToolbarItem } from '../workbench/toolbar-schema';

/** What the menu needs of the application: its settings and its handlers. */
export interface MenuHost {
  readonly config: { getItem(key: string): unknown };
  readonly settings: { open(): void };
  /** Runs a command of the schema on the editor shell that is current then. */
  editorCommand(id: string): void;
  handleNew(): Promise<void>;
  handleOpenFolder(): Promise<void>;
  handleOpen(): Promise<void>;
  handleSave(): Promise<void>;
  handleSaveAs(): Promise<void>;
  handleExportHtml(): Promise<void>;
  handleExportPdf(): Promise<void>;
  handleCopyToWechat(): Promise<void>;
}

/**
 * The host of the menu that goes up with the frame, before the application's code is in: each
 * entry waits for the application and then does what the application's own entry does.
 */
export function laterMenuHost(config: MenuHost['config'], app: Promise<MenuHost>): MenuHost {
  const later =
    (run: (host: MenuHost) => Promise<void>): (() => Promise<void>) =>
    () =>
      app.then(run);
  return {
    config,
    settings: { open: () => void app.then((host) => host.settings.open()) },
    editorCommand: (id) => void app.then((host) => host.editorCommand(id)),
    handleNew: later((host) => host.handleNew()),
    handleOpenFolder: later((host) => host.handleOpenFolder()),
    handleOpen: later((host) => host.handleOpen()),
    handleSave: later((host) => host.handleSave()),
    handleSaveAs: later((host) => host.handleSaveAs()),
    handleExportHtml: later((host) => host.handleExportHtml()),
    handleExportPdf: later((host) => host.handleExportPdf()),
    handleCopyToWechat: later((host) => host.handleCopyToWechat()),
  };
}

/** Turns a menu action into the callback channel the host calls when the entry is activated. */
function actionOf(run: () => unknown): Channel<null> {
  return new Channel<null>(() => {
    void run();
  });
}

/** The menu records of a schema: menus with children, separators, and buttons that run their command. */
export function mapToolbarToMenuItems(
  items: readonly ToolbarItem[],
  action: (id: string) => Channel<null>,
  accelerators: Readonly<Record<string, string>>,
): MenuItemSpec[] {
  const out: MenuItemSpec[] = [];
  for (const item of items) {
    if (item.type === 'separator') {
      out.push({ item: 'Separator' });
    } else if (item.type === 'menu' || item.children) {
      if (item.children && item.children.length > 0) {
        out.push({
          text: item.label || item.id,
          items: mapToolbarToMenuItems(item.children, action, accelerators),
        });
      }
    } else {
      const accelerator = Object.hasOwn(accelerators, item.id) ? accelerators[item.id] : undefined;
      out.push({
        text: item.label || item.id,
        action: action(item.id),
        ...(accelerator ? { accelerator } : {}),
      });
    }
  }
  return out;
}

/** The schema entries' accelerators: the editor's default keys, none when shortcuts are off. */
export function menuAccelerators(shortcutsOn: boolean): Record<string, string> {
  if (!shortcutsOn) return {};
  const table: Record<string, string> = {};
  for (const [id, key] of Object.entries(resolveShortcuts())) table[id] = shortcutToAccelerator(key);
  return table;
}

/** The whole menu bar: the application, File, Edit and View menus, then the schema's menus. */
export function menuBar(host: MenuHost, about: { version: string; icon: number | null }): MenuItemSpec[] {
  const command = (id: string) => actionOf(() => host.editorCommand(id));
  return [
    {
      text: 'Dreva Markdown',
      items: [
        {
          item: { About: { name: 'Dreva Markdown', version: about.version, icon: about.icon } },
          text: '关于 Dreva Markdown',
        },
        { item: 'Separator' },
        { text: '设置…', accelerator: 'CmdOrCtrl+,', action: actionOf(() => host.settings.open()) },
        {
          text: '开发者工具',
          accelerator: 'Alt+CmdOrCtrl+I',
          action: actionOf(() => invoke('open_devtools', {}).catch(() => {})),
        },
        { item: 'Separator' },
        { item: 'Hide', text: '隐藏' },
        { item: 'HideOthers', text: '隐藏其他' },
        { item: 'ShowAll', text: '全部显示' },
        { item: 'Separator' },
        { item: 'Quit', text: '退出' },
      ],
    },
    {
      text: '文件',
      items: [
        { text: '新建', accelerator: 'CmdOrCtrl+N', action: actionOf(() => host.handleNew()) },
        {
          text: '打开文件夹…',
          accelerator: 'CmdOrCtrl+Shift+O',
          action: actionOf(() => host.handleOpenFolder()),
        },
        { text: '打开文件…', accelerator: 'CmdOrCtrl+O', action: actionOf(() => host.handleOpen()) },
        { item: 'Separator' },
        { text: '保存', accelerator: 'CmdOrCtrl+S', action: actionOf(() => host.handleSave()) },
        { text: '另存为…', accelerator: 'CmdOrCtrl+Shift+S', action: actionOf(() => host.handleSaveAs()) },
        { item: 'Separator' },
        { text: '导出 HTML…', action: actionOf(() => host.handleExportHtml()) },
        { text: '导出 PDF…', action: actionOf(() => host.handleExportPdf()) },
        { text: '复制到公众号', action: actionOf(() => host.handleCopyToWechat()) },
      ],
    },
    {
      text: '编辑',
      items: [
        { item: 'Undo', text: '撤销' },
        { item: 'Redo', text: '重做' },
        { item: 'Separator' },
        { item: 'Cut', text: '剪切' },
        { item: 'Copy', text: '复制' },
        { item: 'Paste', text: '粘贴' },
        { item: 'SelectAll', text: '全选' },
      ],
    },
    {
      text: '视图',
      items: [
        { item: 'Minimize', text: '最小化' },
        { item: 'Maximize', text: '最大化' },
        { item: 'Fullscreen', text: '进入全屏' },
        { item: 'Separator' },
        { item: 'CloseWindow', text: '关闭窗口' },
      ],
    },
    ...mapToolbarToMenuItems(
      toolbarSchema,
      command,
      menuAccelerators(host.config.getItem('editor.shortcuts') !== false),
    ),
  ];
}

/** Builds the menu bar and installs it as the application menu, replacing the one before. */
async function buildMenu(host: MenuHost): Promise<void> {
  const [icon, version] = await Promise.all([
    invoke('app_default_window_icon', {}),
    invoke('app_version', {}),
  ]);
  const rid = await invoke('menu_new', {
    kind: 'Menu',
    options: { items: menuBar(host, { version, icon }) },
  });
  await invoke('menu_set_as_app_menu', { rid });
}

/** `buildMenu`, a failure only logged: the window works without its menu. */
export function installMenu(host: MenuHost): Promise<void> {
  return buildMenu(host).catch((error: unknown) => console.warn('[dreva-desktop] menu setup failed', error));
}

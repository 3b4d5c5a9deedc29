import { createEl } from '../core/create-el';
import type { EventBus } from '../core/event-bus';
import { resolveToolbarIcon, toolbarIcon } from './toolbar-icons';
import { THEME_COMMAND_PREFIX, toolbarSchema, type ToolbarContext, type ToolbarItem } from './toolbar-schema';

/** Options of the in-page toolbar. */
export interface ToolbarOptions {
  /** Items to draw instead of the schema. */
  items?: readonly ToolbarItem[];
  /** Called after a button without its own handler has emitted its command. */
  onClick?: (id: string, context: ToolbarContext) => void;
}

/** Id of the menu that holds the overflow items in a narrow window. */
export const OVERFLOW_MENU_ID = '__overflow';
/** Window width up to which the stylesheet lays the toolbar out for a narrow window. */
export const NARROW_WINDOW_PX = 640;
/** Smallest gap kept between a menu panel and the window's edges. */
export const PANEL_MARGIN_PX = 8;
/** Delay before a submenu the pointer left closes. */
export const SUBMENU_CLOSE_MS = 150;

const THEME_MENU_ID = 'themeMenu';

/** The items to draw: copies of the given items or the schema, with the theme menu filtered to `themes`. */
export function resolveToolbarItems(options: ToolbarOptions, themes?: readonly string[]): ToolbarItem[] {
  const items = (options.items ?? toolbarSchema).map(copyItem);
  if (themes && themes.length > 0) {
    const wanted = new Set(themes.map((id) => THEME_COMMAND_PREFIX + id));
    for (const item of items) {
      if (item.id === THEME_MENU_ID && item.children) {
        item.children = item.children.filter((child) => wanted.has(child.id));
      }
    }
  }
  return items;
}

function copyItem(item: ToolbarItem): ToolbarItem {
  return item.children ? { ...item, children: item.children.map(copyItem) } : { ...item };
}

function kindOf(item: ToolbarItem): string {
  return item.type ?? 'button';
}

/** Builds the toolbar in the mount and wires it; the result removes it again. */
export function buildToolbar(
  mount: HTMLElement,
  items: readonly ToolbarItem[],
  context: ToolbarContext,
  onClick?: ToolbarOptions['onClick'],
): () => void {
  const doc = mount.ownerDocument;
  const win = doc.defaultView ?? window;
  const byId = new Map<string, ToolbarItem>();
  const closeTimers = new Map<Element, ReturnType<typeof setTimeout>>();
  let openMenu: HTMLElement | null = null;

  mount.classList.add('dreva-toolbar');
  mount.replaceChildren();
  const scroll = createEl('div', 'dreva-toolbar-scroll');
  const overflow = items.filter((item) => item.mobileOverflow);
  for (const item of items) {
    const el = drawItem(item, false);
    if (el && item.mobileOverflow) el.classList.add('dreva-toolbar-desktop-only');
    if (el) scroll.append(el);
  }
  if (overflow.length > 0) {
    const more: ToolbarItem = {
      id: OVERFLOW_MENU_ID,
      type: 'menu',
      label: '更多',
      title: '更多',
      icon: toolbarIcon('more'),
      children: overflow,
    };
    const el = drawItem(more, false)!;
    el.classList.add('dreva-toolbar-overflow-menu');
    scroll.append(el);
  }
  mount.append(scroll);

  function drawItem(item: ToolbarItem, nested: boolean): HTMLElement | null {
    const kind = kindOf(item);
    if (kind === 'separator')
      return createEl('span', nested ? 'dreva-toolbar-menu-sep' : 'dreva-toolbar-sep');
    if (kind === 'menu') {
      const menu = createEl('div', nested ? 'dreva-toolbar-submenu' : 'dreva-toolbar-menu', {
        'data-toolbar-id': item.id,
      });
      const trigger = createEl(
        'button',
        'dreva-toolbar-btn dreva-toolbar-menu-trigger has-icon' +
          (nested ? ' dreva-toolbar-menu-trigger--nested' : ''),
        { type: 'button', 'aria-haspopup': 'true', 'aria-expanded': 'false' },
      );
      if (item.title) trigger.title = item.title;
      trigger.insertAdjacentHTML('beforeend', resolveToolbarIcon(item));
      trigger.append(
        labelSpan(item.label ?? ''),
        createEl('span', 'dreva-toolbar-menu-caret', { 'aria-hidden': 'true' }),
      );
      const panel = createEl('div', 'dreva-toolbar-menu-panel', { role: 'menu' });
      if (item.title) {
        const header = createEl('div', 'dreva-toolbar-menu-header');
        header.textContent = item.title;
        panel.append(header);
      }
      for (const child of item.children ?? []) {
        const el = drawItem(child, true);
        if (el) panel.append(el);
      }
      menu.append(trigger, panel);
      return menu;
    }
    if (kind !== 'button') return null;
    byId.set(item.id, item);
    const button = createEl(
      'button',
      (nested ? 'dreva-toolbar-menu-item' : 'dreva-toolbar-btn') + ' has-icon',
      {
        type: 'button',
        'data-toolbar-id': item.id,
      },
    );
    if (item.title) button.title = item.title;
    button.insertAdjacentHTML('beforeend', resolveToolbarIcon(item));
    if (nested || item.label) button.append(labelSpan(item.label ?? ''));
    return button;
  }

  function labelSpan(text: string): HTMLElement {
    const span = createEl('span', 'dreva-toolbar-btn-label');
    span.textContent = text;
    return span;
  }

  function triggerOf(menu: Element): HTMLElement | null {
    return menu.querySelector<HTMLElement>(':scope > .dreva-toolbar-menu-trigger');
  }

  function panelOf(menu: Element): HTMLElement | null {
    return menu.querySelector<HTMLElement>(':scope > .dreva-toolbar-menu-panel');
  }

  function cancelClose(menu: Element): void {
    const timer = closeTimers.get(menu);
    if (timer !== undefined) clearTimeout(timer);
    closeTimers.delete(menu);
  }

  function open(menu: HTMLElement): void {
    menu.classList.add('is-open');
    triggerOf(menu)?.setAttribute('aria-expanded', 'true');
    const panel = panelOf(menu);
    if (panel) placePanel(panel, menu.classList.contains('dreva-toolbar-submenu'));
  }

  // A closed menu takes its open submenus with it.
  function close(menu: Element): void {
    for (const el of [menu, ...menu.querySelectorAll('.dreva-toolbar-submenu.is-open')]) {
      cancelClose(el);
      el.classList.remove('is-open');
      triggerOf(el)?.setAttribute('aria-expanded', 'false');
    }
  }

  function closeSiblings(submenu: Element): void {
    const panel = submenu.parentElement;
    if (!panel) return;
    for (const other of panel.querySelectorAll(':scope > .dreva-toolbar-submenu.is-open')) {
      if (other !== submenu) close(other);
    }
  }

  function closeAll(): void {
    for (const timer of closeTimers.values()) clearTimeout(timer);
    closeTimers.clear();
    for (const el of mount.querySelectorAll('.is-open')) el.classList.remove('is-open');
    for (const el of mount.querySelectorAll('[aria-expanded="true"]'))
      el.setAttribute('aria-expanded', 'false');
    openMenu = null;
  }

  function placePanel(panel: HTMLElement, nested: boolean): void {
    if (nested && win.innerWidth <= NARROW_WINDOW_PX) return;
    panel.classList.remove('is-flipped');
    panel.style.removeProperty('transform');
    let rect = panel.getBoundingClientRect();
    if (rect.right > win.innerWidth - PANEL_MARGIN_PX) {
      panel.classList.add('is-flipped');
      rect = panel.getBoundingClientRect();
    }
    if (rect.left < PANEL_MARGIN_PX) {
      const d = PANEL_MARGIN_PX - rect.left;
      panel.style.transform = nested ? `translateX(${d}px) scale(1)` : `translate(${d}px, 0) scale(1)`;
    }
  }

  const onMountClick = (event: MouseEvent) => {
    const target = event.target instanceof Element ? event.target : null;
    if (!target) return;
    const trigger = target.closest('.dreva-toolbar-menu-trigger');
    if (trigger && mount.contains(trigger)) {
      const menu = trigger.parentElement!;
      if (menu.classList.contains('dreva-toolbar-submenu')) {
        if (menu.classList.contains('is-open')) {
          close(menu);
        } else {
          closeSiblings(menu);
          open(menu);
        }
      } else {
        const wasOpen = menu.classList.contains('is-open');
        closeAll();
        if (!wasOpen) {
          openMenu = menu;
          open(menu);
        }
      }
      return;
    }
    const el = target.closest<HTMLElement>('[data-toolbar-id]');
    const item = el && mount.contains(el) ? byId.get(el.dataset.toolbarId ?? '') : undefined;
    if (!item || el!.tagName !== 'BUTTON') return;
    if (item.onClick) {
      item.onClick(context);
    } else {
      context.execute(item.id);
      onClick?.(item.id, context);
    }
    context.focus();
    closeAll();
  };

  const onDocumentClick = (event: MouseEvent) => {
    if (openMenu && !(event.target instanceof Node && openMenu.contains(event.target))) closeAll();
  };

  // Hover opens nested menus for mouse and pen; touch opens them by tapping the trigger.
  const submenusAt = (node: EventTarget | null): Element[] => {
    const list: Element[] = [];
    let el = node instanceof Element ? node.closest('.dreva-toolbar-submenu') : null;
    while (el && mount.contains(el)) {
      list.push(el);
      el = el.parentElement?.closest('.dreva-toolbar-submenu') ?? null;
    }
    return list;
  };
  const onPointerOver = (event: PointerEvent) => {
    if (event.pointerType === 'touch') return;
    for (const submenu of submenusAt(event.target).reverse()) {
      cancelClose(submenu);
      if (submenu.classList.contains('is-open')) continue;
      closeSiblings(submenu);
      open(submenu as HTMLElement);
    }
  };
  const onPointerOut = (event: PointerEvent) => {
    if (event.pointerType === 'touch') return;
    const to = event.relatedTarget instanceof Node ? event.relatedTarget : null;
    for (const submenu of submenusAt(event.target)) {
      if (to && submenu.contains(to)) continue;
      cancelClose(submenu);
      closeTimers.set(
        submenu,
        setTimeout(() => {
          closeTimers.delete(submenu);
          close(submenu);
        }, SUBMENU_CLOSE_MS),
      );
    }
  };

  mount.addEventListener('click', onMountClick);
  mount.addEventListener('pointerover', onPointerOver);
  mount.addEventListener('pointerout', onPointerOut);
  doc.addEventListener('click', onDocumentClick);

  return () => {
    mount.removeEventListener('click', onMountClick);
    mount.removeEventListener('pointerover', onPointerOver);
    mount.removeEventListener('pointerout', onPointerOut);
    doc.removeEventListener('click', onDocumentClick);
    closeAll();
    mount.replaceChildren();
    mount.classList.remove('dreva-toolbar');
  };
}

/** The in-page toolbar: the schema as a row of buttons and drop-down menus. */
export class Toolbar {
  private cleanup: (() => void) | null;

  constructor(
    mount: HTMLElement,
    eventBus: EventBus,
    options: ToolbarOptions = {},
    themes?: readonly string[],
    focusEditor?: () => void,
  ) {
    const focus = () => focusEditor?.();
    const context: ToolbarContext = {
      eventBus,
      execute: (id) => {
        eventBus.emit('editor:command', { command: id });
        focus();
      },
      focus,
    };
    this.cleanup = buildToolbar(mount, resolveToolbarItems(options, themes), context, options.onClick);
  }

  /** Removes the toolbar and its listeners, once. */
  destroy(): void {
    const cleanup = this.cleanup;
    this.cleanup = null;
    cleanup?.();
  }
}

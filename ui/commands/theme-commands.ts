import { builtinThemes } from '../styles/themes';
import type { CommandContext, EditorCommand } from './editor-command';

function switchTheme(ctx: CommandContext, id: string): boolean {
  if (!ctx.theme || !ctx.theme.list().includes(id)) return false;
  ctx.theme.setTheme(id);
  return true;
}

/** Switches to the theme named by the payload's `id`; the settings stay as they are. */
export const setThemeCommand: EditorCommand = {
  leavesDocument: true,
  execute(_view, payload, ctx) {
    const id = (payload as { id?: unknown } | null | undefined)?.id;
    return switchTheme(ctx, typeof id === 'string' ? id : id === undefined ? '' : String(id));
  },
};

/** One command per built-in theme, "theme-" and its id, in the theme menu's order. */
export const themeCommands: readonly (readonly [string, EditorCommand])[] = builtinThemes.map((id) => [
  `theme-${id}`,
  { leavesDocument: true, execute: (_view, _payload, ctx) => switchTheme(ctx, id) },
]);

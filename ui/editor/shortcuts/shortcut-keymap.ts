import type { Extension } from '@codemirror/state';
import { keymap } from '@codemirror/view';
import type { EventBus } from '../../core/event-bus';
import type { ShortcutTable } from './shortcuts';

/** A keymap whose keys only announce their command on the bus; the command bridge does the editing. */
export function shortcutKeymap(bus: EventBus, table: ShortcutTable): Extension {
  return keymap.of(
    Object.entries(table).map(([command, key]) => ({
      key,
      run: () => {
        bus.emit('editor:command', { command });
        return true;
      },
    })),
  );
}

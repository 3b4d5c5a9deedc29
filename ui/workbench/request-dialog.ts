import type { EventBus } from '../core/event-bus';
import type { DialogData, DialogProps } from './dialog-renderer';

// Shared by every editor shell of the page: ids stay unique when a shell is rebuilt.
let requestCount = 0;

/** A fresh request id: "dlg-", the page's request count, "-", the time in milliseconds. */
export function nextDialogId(): string {
  requestCount += 1;
  return `dlg-${requestCount}-${Date.now()}`;
}

/**
 * Asks the shell's dialog host for a dialog of a type and waits for the answer: the submitted data,
 * or null when the dialog was cancelled, dismissed, replaced, destroyed or has no renderer.
 * It never rejects and has no time-out.
 */
export function requestDialog<T extends DialogData = DialogData>(
  eventBus: EventBus,
  type: string,
  props?: DialogProps,
): Promise<T | null> {
  const id = nextDialogId();
  return new Promise((resolve) => {
    // Subscribed before the request goes out: a host may answer inside the emission.
    const off = eventBus.on('editor:dialog:result', (result) => {
      if (result.id !== id) return;
      off();
      resolve(result.cancelled ? null : ((result.data as T | undefined) ?? null));
    });
    eventBus.emit('editor:dialog:open', { id, type, props });
  });
}

import { Channel } from './channel';
import type { HostEventName, HostEvents } from './commands';
import { invoke } from './invoke';

/** What an event listener receives. */
export interface HostEvent<T> {
  event: string;
  id: number;
  payload: T;
}

/** Listens to a host event; resolves with the function that stops listening. */
export async function listen<E extends HostEventName>(
  event: E,
  handler: (e: HostEvent<HostEvents[E]>) => void,
): Promise<() => Promise<void>> {
  const channel = new Channel<HostEvent<HostEvents[E]>>(handler);
  const eventId = await invoke('event_listen', { event, handler: channel });
  return async () => {
    await invoke('event_unlisten', { event, eventId });
  };
}

import { Channel } from './channel';
import { invoke } from './invoke';

/** What an event listener receives. */
export interface HostEvent<T> {
  event: string;
  id: number;
  payload: T;
}

/** Listens to a host event; resolves with the function that stops listening. */
export async function listen<T>(
  event: string,
  handler: (e: HostEvent<T>) => void,
): Promise<() => Promise<void>> {
  const channel = new Channel<HostEvent<T>>(handler);
  const eventId = await invoke('event_listen', { event, handler: channel });
  return async () => {
    await invoke('event_unlisten', { event, eventId });
  };
}

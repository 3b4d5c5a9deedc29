import type { HostArgs, HostCommand, HostResult } from './commands';

/** Carries one call to the host; resolves with the JSON answer or rejects with the host's plain text. */
export type HostTransport = (command: string, args: Record<string, unknown>) => Promise<unknown>;

/** Text of the rejection while no transport is installed. */
export const NO_HOST_MESSAGE = 'host bridge is not available';

const noTransport: HostTransport = () => Promise.reject(NO_HOST_MESSAGE);

// The page has exactly one bridge, so its transport is the one piece of state this module keeps:
// the real transport installs itself at start-up, tests install a fake host.
const bridge: { transport: HostTransport } = { transport: noTransport };

/** Installs the transport every later `invoke` uses; `null` removes it again. */
export function setHostTransport(transport: HostTransport | null): void {
  bridge.transport = transport ?? noTransport;
}

/** Calls a host command; failures reject with a plain string. */
export async function invoke<K extends HostCommand>(command: K, args: HostArgs<K>): Promise<HostResult<K>> {
  try {
    return (await bridge.transport(command, args as Record<string, unknown>)) as HostResult<K>;
  } catch (error) {
    throw typeof error === 'string' ? error : error instanceof Error ? error.message : String(error);
  }
}
